// Typed signal connection and the GLib owning handles: a connected callable
// lives exactly as long as its connection, a handler's exception ends the
// process with its message, and out() fills a handle from a C out-parameter.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/gtk/glib_ptr.hpp"
#include "framework/gtk/signal.hpp"

namespace {

using namespace mf::fw::gtk;

class SignalTest : public testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
    }
};

TEST_F(SignalTest, ACallableRunsWithItsWidgetAndItsCapturesGoWithTheConnection) {
    auto token = std::make_shared<int>(0);
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    GtkWidget* seen = nullptr;
    connect(label, kDestroy, [token, &seen](GtkWidget* w) {
        ++*token;
        seen = w;
    });
    EXPECT_EQ(token.use_count(), 2);
    gtk_widget_destroy(label);
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(seen, label);
    g_object_unref(label);
    EXPECT_EQ(token.use_count(), 1) << "the callable outlived its widget";

    // Disconnected early: released at once, never called.
    GtkWidget* other = gtk_label_new("y");
    g_object_ref_sink(other);
    const gulong id = connect(other, kDestroy, [token](GtkWidget*) { ++*token; });
    EXPECT_EQ(token.use_count(), 2);
    g_signal_handler_disconnect(other, id);
    EXPECT_EQ(token.use_count(), 1);
    gtk_widget_destroy(other);
    g_object_unref(other);
    EXPECT_EQ(*token, 1);
}

TEST_F(SignalTest, AHandlerWithDataIsFoundByItsData) {
    struct Count {
        int calls = 0;
    } count;
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    connect(label, kDestroy, [](GtkWidget*, Count* c) { ++c->calls; }, &count);
    EXPECT_EQ(g_signal_handlers_disconnect_by_data(label, &count), 1u);
    gtk_widget_destroy(label);
    g_object_unref(label);
    EXPECT_EQ(count.calls, 0);
}

TEST_F(SignalTest, AnExceptionInAHandlerEndsTheProcessWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GtkWidget* label = gtk_label_new("x");
            g_object_ref_sink(label);
            connect(label, kDestroy, [](GtkWidget*) { throw std::runtime_error("handler exploded"); });
            gtk_widget_destroy(label);
        },
        "internal error in a signal handler: handler exploded");
}

TEST(GlibPtr, OutFillsTheHandleOnceTheCallHasReturned) {
    GErrorPtr error;
    gchar* text = nullptr;
    EXPECT_FALSE(g_file_get_contents("/nonexistent/morrowfell", &text, nullptr, out(error)));
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
    EXPECT_EQ(text, nullptr);

    // A second call through the same handle replaces what it held.
    GCharPtr contents;
    EXPECT_TRUE(g_file_get_contents("/proc/self/comm", out(contents), nullptr, out(error)));
    EXPECT_FALSE(error);
    ASSERT_TRUE(contents);
    EXPECT_FALSE(std::string(contents.get()).empty());
}

}  // namespace
