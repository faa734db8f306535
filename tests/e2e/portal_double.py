"""The desktop portal's GlobalShortcuts interface as a python-dbusmock
template, with the interface's real method and signal signatures:

    python3 -m dbusmock --template tests/e2e/portal_double.py -p '{"answer": "bind"}'

Every call goes through a Request object whose Response signal carries the
answer, at the path the portal documents (built from the caller's unique name
and its handle_token), sent after the call has returned, as the portal does.
The "answer" parameter says how the double answers:

- "bind": binds every shortcut asked for (code 0);
- "cancel": the user refused the binding (BindShortcuts answers code 1);
- "deny": CreateSession fails with the portal's NotAllowed error.

A bound shortcut's "trigger_description" is its preferred trigger, as a
desktop that gave it those keys may say, unless the "keys" parameter names
the keys the desktop chose instead (`-p '{"answer": "bind", "keys":
"Shift+Ctrl+Alt+K"}'`).

Tests press a bound shortcut through the double's own interface
(`PortalDouble.Activate`), which emits Activated for every bound session, and
give it other keys, as a user does in the desktop's settings, with
`PortalDouble.ChangeKeys`, which emits ShortcutsChanged.
"""

import dbus
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.GlobalShortcuts"
SYSTEM_BUS = False

REQUEST_IFACE = "org.freedesktop.portal.Request"
SESSION_IFACE = "org.freedesktop.portal.Session"
DOUBLE_IFACE = "com.kestrow.test.PortalDouble"


def _object_path(kind: str, sender: str, token: str) -> str:
    return f"{MAIN_OBJ}/{kind}/{sender[1:].replace('.', '_')}/{token}"


def _respond(mock, path: str, response: int, results: dict) -> str:
    mock.AddObject(path, REQUEST_IFACE, {}, [("Close", "", "", "")])

    def emit() -> bool:
        mock.EmitSignalDetailed(REQUEST_IFACE, "Response", "ua{sv}", [dbus.UInt32(response), results],
                                {"path": path})
        return False

    GLib.idle_add(emit)
    return path


def _install(mock, name: str, in_signature: str, out_signature: str, function) -> None:
    """Adds a method that knows its caller (dbusmock's own methods do not);
    `function` takes its arguments by name and a `sender` keyword."""
    method = dbus.service.method(MAIN_IFACE, in_signature=in_signature, out_signature=out_signature,
                                 sender_keyword="sender")(function)
    method.__name__ = name
    table = mock._dbus_class_table[mock.__class__.__module__ + "." + mock.__class__.__name__]
    table.setdefault(MAIN_IFACE, {})[name] = method
    mock.methods.setdefault(MAIN_IFACE, {})[name] = (in_signature, out_signature, "", method)


def _logged(self, name: str, args: tuple) -> None:
    """Logged like the mock's other calls, so GetCalls shows it."""
    self.log(name + repr(args))
    self.call_log.append((0, name, args))


def load(mock, parameters):
    mock.answer = parameters.get("answer", "bind")
    mock.keys = parameters.get("keys")
    mock.sessions = []
    mock.AddProperty(MAIN_IFACE, "version", dbus.UInt32(1))

    def create_session(self, options, sender=None):
        _logged(self, "CreateSession", (options,))
        if self.answer == "deny":
            raise dbus.exceptions.DBusException("GlobalShortcuts are not allowed for this program",
                                                name="org.freedesktop.portal.Error.NotAllowed")
        session = _object_path("session", sender, str(options["session_handle_token"]))
        self.AddObject(session, SESSION_IFACE, {}, [("Close", "", "", "")])
        return _respond(self, _object_path("request", sender, str(options["handle_token"])), 0,
                        {"session_handle": dbus.String(session)})

    def bind_shortcuts(self, session, shortcuts, parent_window, options, sender=None):
        _logged(self, "BindShortcuts", (session, shortcuts, parent_window, options))
        request = _object_path("request", sender, str(options["handle_token"]))
        if self.answer == "cancel":
            return _respond(self, request, 1, {})
        keys = self.keys
        bound = [(shortcut_id, {"description": properties["description"],
                                "trigger_description": properties.get("preferred_trigger", "") if keys is None
                                else keys})
                 for shortcut_id, properties in shortcuts]
        self.sessions.append(str(session))
        return _respond(self, request, 0, {"shortcuts": dbus.Array(bound, signature="(sa{sv})")})

    def list_shortcuts(self, session, options, sender=None):
        _logged(self, "ListShortcuts", (session, options))
        return _respond(self, _object_path("request", sender, str(options["handle_token"])), 0,
                        {"shortcuts": dbus.Array([], signature="(sa{sv})")})

    _install(mock, "CreateSession", "a{sv}", "o", create_session)
    _install(mock, "BindShortcuts", "oa(sa{sv})sa{sv}", "o", bind_shortcuts)
    _install(mock, "ListShortcuts", "oa{sv}", "o", list_shortcuts)

    def activate(self, shortcut_id, token):
        options = {"activation_token": dbus.String(token)} if token else dbus.Dictionary({}, signature="sv")
        for session in self.sessions:
            for member in ("Activated", "Deactivated"):
                self.EmitSignal(MAIN_IFACE, member, "osta{sv}",
                                [dbus.ObjectPath(session), shortcut_id, dbus.UInt64(1), options])

    mock.AddMethod(DOUBLE_IFACE, "Activate", "ss", "", activate)

    def change_keys(self, shortcut_id, keys):
        changed = dbus.Array([(shortcut_id, {"description": dbus.String(""), "trigger_description": dbus.String(keys)})],
                             signature="(sa{sv})")
        for session in self.sessions:
            self.EmitSignal(MAIN_IFACE, "ShortcutsChanged", "oa(sa{sv})", [dbus.ObjectPath(session), changed])

    mock.AddMethod(DOUBLE_IFACE, "ChangeKeys", "ss", "", change_keys)
