#pragma once
// The program's entry: assembles the application and runs its event loop.

namespace mf {

// Does not return: the process exits with the event loop's exit code, or
// aborts when the application cannot be started.
[[noreturn]] void run(int argc, char** argv);

}  // namespace mf
