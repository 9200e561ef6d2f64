"""A python-dbusmock template of GNOME's idle monitor for tests: the idle watch is always id 1,
the user-active watch id 2, and the idle time 20 minutes. A test fires a watch with the mock's
EmitSignal (WatchFired) and reads the calls made with GetMethodCalls."""
import dbus

BUS_NAME = "org.gnome.Mutter.IdleMonitor"
MAIN_OBJ = "/org/gnome/Mutter/IdleMonitor/Core"
MAIN_IFACE = "org.gnome.Mutter.IdleMonitor"
SYSTEM_BUS = False


def load(mock, parameters):
    idletime = parameters.get("idletime", 20 * 60 * 1000)
    mock.AddMethods(
        MAIN_IFACE,
        [
            ("GetIdletime", "", "t", f"ret = dbus.UInt64({idletime})"),
            ("AddIdleWatch", "t", "u", "ret = dbus.UInt32(1)"),
            ("AddUserActiveWatch", "", "u", "ret = dbus.UInt32(2)"),
            ("RemoveWatch", "u", "", ""),
        ],
    )
