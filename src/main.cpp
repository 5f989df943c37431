/*
 * Entry point that passes the command line unchanged to mf::run.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { mf::run(argc, argv); }
