// Ownership of GObjects and the signal connections, on a plain GObject type
// with two signals of its own: "ask", which answers a boolean, and "told",
// which answers nothing.

#include <glib-object.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"

namespace kestrow::platform {
namespace {

// GLib refuses to register a type name twice in a process, so the static initialiser registers the
// type and its signals on the first call and later tests reuse them.
GType emitter_type() {
  static const GType type = [] {
    GType registered =
        g_type_register_static_simple(G_TYPE_OBJECT, "KestrowTestEmitter", sizeof(GObjectClass),
                                      nullptr, sizeof(GObject), nullptr, GTypeFlags{});
    // There is no class handler and no accumulator, so the answer comes from the connected handler
    // alone.
    g_signal_new("ask", registered, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr, G_TYPE_BOOLEAN,
                 1, G_TYPE_INT);
    g_signal_new("told", registered, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr, G_TYPE_NONE,
                 0);
    return registered;
  }();
  return type;
}

GObjectPtr<GObject> make_emitter() {
  // A plain GObject is not born floating: g_object_new hands over one full reference, which adopt
  // takes without adding another.
  return GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_object_new(emitter_type(), nullptr)));
}

gboolean ask(GObject* emitter, int question) {
  // For a signal with a return value, the emission takes the place to store it after the signal's
  // own arguments.
  gboolean answer = FALSE;
  g_signal_emit_by_name(emitter, "ask", question, &answer);
  return answer;
}

// Reads the count from the object's public structure, so the caller must still hold a reference to
// it.
guint reference_count(GObject* object) {
  return static_cast<guint>(g_atomic_int_get(&object->ref_count));
}

using Ask = gboolean(GObject*, int);

TEST(SignalConnection, AHandlerAnswersUntilItsConnectionGoesAway) {
  auto emitter = make_emitter();
  {
    SignalConnection connection = connect<Ask>(
        emitter.get(), "ask", [](GObject*, int question) { return question > 0 ? TRUE : FALSE; },
        FALSE);
    EXPECT_TRUE(ask(emitter.get(), 1));
    EXPECT_FALSE(ask(emitter.get(), -1));
    // Moved, the connection still holds.
    SignalConnection moved = std::move(connection);
    EXPECT_TRUE(ask(emitter.get(), 1));
  }
  // Without a handler the signal answers the type's default.
  EXPECT_FALSE(ask(emitter.get(), 1));
}

TEST(SignalConnection, AFailedHandlerAnswersWhatItsConnectionNamed) {
  auto emitter = make_emitter();
  int refused_question = 0;
  std::vector<SignalConnection> connections;
  connections.push_back(connect<Ask>(
      emitter.get(), "ask",
      [](GObject*, int question) -> gboolean {
        // Question 1 throws a standard exception, 2 throws something else and 3 answers normally.
        // The refusal answers TRUE and the handler itself FALSE, so each answer shows where it
        // came from.
        if (question == 1) throw std::runtime_error("no answer");
        if (question == 2) throw 42;
        return FALSE;
      },
      // A refusal can also act on the signal's arguments, as ignoring a
      // policy decision does.
      [&refused_question](GObject*, int question) noexcept -> gboolean {
        refused_question = question;
        return TRUE;
      }));
  EXPECT_TRUE(ask(emitter.get(), 1));
  EXPECT_EQ(refused_question, 1);
  EXPECT_TRUE(ask(emitter.get(), 2));
  EXPECT_EQ(refused_question, 2);
  EXPECT_FALSE(ask(emitter.get(), 3));
  // Still 2 after question 3: the refusal does not run when the handler succeeds.
  EXPECT_EQ(refused_question, 2);

  auto other = make_emitter();
  // Here the refusal is a plain value. It is TRUE because FALSE is also what the signal answers
  // without a handler, which would prove nothing.
  SignalConnection keeps = connect<Ask>(
      other.get(), "ask", [](GObject*, int) -> gboolean { throw std::runtime_error("no"); }, TRUE);
  EXPECT_TRUE(ask(other.get(), 0));
}

TEST(SignalConnection, AFailedHandlerOfASignalWithoutAnAnswerIsContained) {
  auto emitter = make_emitter();
  int calls = 0;
  // The exception must not unwind through GLib's C frames. Counting two calls also shows that the
  // handler stays connected after its first failure.
  SignalConnection connection = connect<void(GObject*)>(emitter.get(), "told", [&](GObject*) {
    ++calls;
    throw std::runtime_error("failed");
  });
  g_signal_emit_by_name(emitter.get(), "told");
  g_signal_emit_by_name(emitter.get(), "told");
  EXPECT_EQ(calls, 2);
}

TEST(SignalConnection, TheHandlerIsFreedOnceWhenDisconnected) {
  auto emitter = make_emitter();
  auto token = std::make_shared<int>(0);
  {
    // The handler captures its own copy of the token, so the use count tells whether the handler
    // still exists: 2 while connected, 1 once it is freed.
    SignalConnection connection =
        connect<void(GObject*)>(emitter.get(), "told", [token](GObject*) { ++*token; });
    g_signal_emit_by_name(emitter.get(), "told");
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1);
  g_signal_emit_by_name(emitter.get(), "told");
  EXPECT_EQ(*token, 1);
}

TEST(SignalConnection, TheHandlerIsFreedOnceWhenTheObjectGoesFirst) {
  auto token = std::make_shared<int>(0);
  // Declared outside the block so that it outlives the emitter, the reverse of the usual order.
  SignalConnection connection;
  {
    auto emitter = make_emitter();
    connection = connect<void(GObject*)>(emitter.get(), "told", [token](GObject*) { ++*token; });
    EXPECT_EQ(token.use_count(), 2);
  }
  // Finalising the emitter has already freed the handler, although the connection object still
  // exists.
  EXPECT_EQ(token.use_count(), 1);
  // Disconnecting from an object that is gone does nothing, and frees nothing twice.
  connection.disconnect();
  connection.disconnect();
  EXPECT_EQ(token.use_count(), 1);
}

TEST(SignalConnection, ADetachedHandlerLivesAsLongAsItsObject) {
  auto token = std::make_shared<int>(0);
  auto emitter = make_emitter();
  // Without detach, the temporary connection would end with this statement and take the handler
  // with it.
  connect<void(GObject*)>(emitter.get(), "told", [token](GObject*) { ++*token; }).detach();
  g_signal_emit_by_name(emitter.get(), "told");
  EXPECT_EQ(*token, 1);
  EXPECT_EQ(token.use_count(), 2);
  // This drops the emitter's last reference, and the handler is freed along with the object.
  emitter.reset();
  EXPECT_EQ(token.use_count(), 1);
}

TEST(GObjectPtr, AdoptTakesOverAReferenceAndRetainAddsOne) {
  GObject* object = static_cast<GObject*>(g_object_new(emitter_type(), nullptr));
  g_object_ref(object);  // the test's own, to watch the count
  {
    auto adopted = GObjectPtr<GObject>::adopt(object);
    // Two references: the one from creation, now held by adopted, and the test's own. Adopting
    // added none.
    EXPECT_EQ(reference_count(object), 2u);
    {
      auto retained = GObjectPtr<GObject>::retain(object);
      EXPECT_EQ(reference_count(object), 3u);
      GObjectPtr<GObject> copy = retained;
      EXPECT_EQ(reference_count(object), 4u);
      // A move passes the reference on, so the count stays at 4 and copy is left empty. At the end
      // of the block retained and moved give back one each, which returns it to 2.
      GObjectPtr<GObject> moved = std::move(copy);
      EXPECT_EQ(reference_count(object), 4u);
      EXPECT_FALSE(copy);
    }
    EXPECT_EQ(reference_count(object), 2u);
  }
  EXPECT_EQ(reference_count(object), 1u);
  g_object_unref(object);
}

TEST(GObjectPtr, RetainSinksAFloatingReference) {
  // A GInitiallyUnowned is born floating, as a new widget is.
  static const GType floating_type = g_type_register_static_simple(
      G_TYPE_INITIALLY_UNOWNED, "KestrowTestFloating", sizeof(GInitiallyUnownedClass), nullptr,
      sizeof(GInitiallyUnowned), nullptr, GTypeFlags{});
  GObject* floating = static_cast<GObject*>(g_object_new(floating_type, nullptr));
  ASSERT_TRUE(g_object_is_floating(floating));
  bool gone = false;
  // The weak reference reports the object's end through a flag, since its count can no longer be
  // read once it is freed.
  g_object_weak_ref(
      floating, [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; }, &gone);
  {
    auto owner = GObjectPtr<GObject>::retain(floating);
    EXPECT_FALSE(g_object_is_floating(floating));
    // The count is 1, not 2: retain turned the floating reference into the owner's instead of
    // adding one, so the owner's end destroys the object.
    EXPECT_EQ(reference_count(floating), 1u);
  }
  EXPECT_TRUE(gone);
}

TEST(GErrorOut, HandsTheErrorToItsOwner) {
  GUniquePtr<GError> error;
  // The GErrorOut is a temporary that ends with this statement, so the error is checked only from
  // the next one on.
  g_set_error_literal(GErrorOut(error), G_FILE_ERROR, G_FILE_ERROR_NOENT, "gone");
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->message, "gone");
}

}  // namespace
}  // namespace kestrow::platform
