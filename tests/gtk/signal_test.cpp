// Typed signal connection and the GLib owning handles: a connected callable
// lives exactly as long as its connection, a handler's exception ends the
// process with its message, data handed to GLib goes with what held it, and
// out() fills a handle from a C out-parameter.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/signal.hpp"
#include "framework/gtk/user_data.hpp"

namespace {

using namespace mf::fw::gtk;

// GTK must be initialised before any widget is made, so every test here is skipped when there is
// no display.
class SignalTest : public testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
    }
};

// A lambda's captures are held by the connection itself: they are released when the widget goes
// away or the handler is disconnected, and the lambda receives the emitting widget.
TEST_F(SignalTest, ACallableRunsWithItsWidgetAndItsCapturesGoWithTheConnection) {
    auto token = std::make_shared<int>(0);
    GtkWidget* label = gtk_label_new("x");
    // ref_sink takes the floating reference, so the label survives gtk_widget_destroy until the
    // unref below and can still be compared afterwards.
    g_object_ref_sink(label);
    GtkWidget* seen = nullptr;
    connect(label, kDestroy, [token, &seen](GtkWidget* w) {
        ++*token;
        seen = w;
    });
    // Two owners: the local token and the copy captured inside the connected callable.
    EXPECT_EQ(token.use_count(), 2);
    gtk_widget_destroy(label);
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(seen, label);
    g_object_unref(label);
    // Once the last reference is dropped, the connection's copy must be gone as well.
    EXPECT_EQ(token.use_count(), 1) << "the callable outlived its widget";

    // Disconnected early: released at once, never called.
    GtkWidget* other = gtk_label_new("y");
    g_object_ref_sink(other);
    // connect returns the handler id that g_signal_handler_disconnect takes.
    const gulong id = connect(other, kDestroy, [token](GtkWidget*) { ++*token; });
    EXPECT_EQ(token.use_count(), 2);
    g_signal_handler_disconnect(other, id);
    EXPECT_EQ(token.use_count(), 1);
    gtk_widget_destroy(other);
    g_object_unref(other);
    // Still 1: the disconnected handler did not run when the widget was destroyed.
    EXPECT_EQ(*token, 1);
}

TEST_F(SignalTest, AHandlerWithDataIsFoundByItsData) {
    struct Count {
        int calls = 0;
    } count;
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    // This form takes a capture-free lambda plus a data pointer registered as the handler's data,
    // so disconnect_by_data finds exactly that one handler.
    connect<[](GtkWidget*, Count* c) { ++c->calls; }>(label, kDestroy, &count);
    EXPECT_EQ(g_signal_handlers_disconnect_by_data(label, &count), 1u);
    gtk_widget_destroy(label);
    g_object_unref(label);
    // The handler was disconnected before the destroy, so it never ran.
    EXPECT_EQ(count.calls, 0);
}

TEST_F(SignalTest, AnExceptionInAHandlerEndsTheProcessWithItsMessage) {
    // The "threadsafe" style runs the child by re-executing the test binary instead of using a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GtkWidget* label = gtk_label_new("x");
            g_object_ref_sink(label);
            connect(label, kDestroy, [](GtkWidget*) { throw std::runtime_error("handler exploded"); });
            gtk_widget_destroy(label);
        },
        "internal error in a signal handler: handler exploded");
    // The data-pointer form must end the process with the same prefix and the handler's message.
    EXPECT_DEATH(
        {
            GtkWidget* label = gtk_label_new("x");
            g_object_ref_sink(label);
            int data = 0;
            connect<[](GtkWidget*, int*) { throw std::runtime_error("handler with data exploded"); }>(label, kDestroy,
                                                                                                      &data);
            gtk_widget_destroy(label);
        },
        "internal error in a signal handler: handler with data exploded");
}

TEST(UserData, GoesWithTheSourceThatHeldItCalledOrNot) {
    using Token = std::shared_ptr<int>;
    auto token = std::make_shared<int>(0);
    // make boxes a copy of the token as a gpointer, of reads it back and destroy is the
    // GDestroyNotify that frees it, so use_count shows when the box is released.
    const auto bump = [](gpointer data) {
        ++*UserData<Token>::of(data);
        // Removing the source after its single run makes GLib call the destroy notify.
        return G_SOURCE_REMOVE;
    };

    // Run: released once the source has ended.
    g_idle_add_full(G_PRIORITY_DEFAULT, bump, UserData<Token>::make(token), UserData<Token>::destroy);
    // 2 owners while the idle source holds its boxed copy.
    EXPECT_EQ(token.use_count(), 2);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1);

    // Removed before it ran: released at once, never called.
    const guint id =
        g_timeout_add_full(G_PRIORITY_DEFAULT, 60'000, bump, UserData<Token>::make(token), UserData<Token>::destroy);
    // The 60-second timeout never fires during the test, so only g_source_remove triggers the
    // destroy notify here.
    EXPECT_EQ(token.use_count(), 2);
    g_source_remove(id);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 1);
}

// The callback of an asynchronous call: a GTask that returns at once stands
// for any GIO call.
void start_async(GAsyncReadyCallback callback, gpointer data) {
    // The task returns immediately; the drain loop below dispatches anything GLib defers to the
    // main context, and the local reference is dropped at once.
    GTask* task = g_task_new(nullptr, nullptr, callback, data);
    g_task_return_boolean(task, TRUE);
    g_object_unref(task);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(UserData, AnAsyncCallbackTakesItsDataBackAndIsGuarded) {
    using Token = std::shared_ptr<int>;
    auto token = std::make_shared<int>(0);
    // async_callback adapts a lambda that takes its data as unique_ptr<T> into a
    // GAsyncReadyCallback, so the boxed data is freed when the lambda returns; use_count 1
    // afterwards shows this.
    start_async(async_callback<[](GObject*, GAsyncResult* result, std::unique_ptr<Token> data) {
                    EXPECT_TRUE(g_task_propagate_boolean(G_TASK(result), nullptr));
                    ++**data;
                },
                               Token>,
                UserData<Token>::make(token));
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1) << "the callback did not let go of its data";

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception thrown from the callback must end the process with the "finishing an
    // asynchronous call" prefix and the exception's message.
    EXPECT_DEATH(start_async(async_callback<[](GObject*, GAsyncResult*, std::unique_ptr<int>) {
                                 throw std::runtime_error("callback exploded");
                             },
                                            int>,
                             UserData<int>::make(0)),
                 "internal error finishing an asynchronous call: callback exploded");
}

TEST(GlibPtr, OutFillsTheHandleOnceTheCallHasReturned) {
    GErrorPtr error;
    gchar* text = nullptr;
    // out(error) hands GLib a GError** slot, and the handle takes the pointer once the call has
    // returned.
    EXPECT_FALSE(g_file_get_contents("/nonexistent/morrowfell", &text, nullptr, out(error)));
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
    EXPECT_EQ(text, nullptr);

    // A second call through the same handle replaces what it held.
    GCharPtr contents;
    // error still holds the NOENT error at this point; after this successful call it must test
    // empty, and contents takes ownership of the read text.
    EXPECT_TRUE(g_file_get_contents("/proc/self/comm", out(contents), nullptr, out(error)));
    EXPECT_FALSE(error);
    ASSERT_TRUE(contents);
    EXPECT_FALSE(std::string(contents.get()).empty());
}

}  // namespace
