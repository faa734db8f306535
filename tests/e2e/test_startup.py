"""Starting the program: which server it shows, and failing to start."""

import pytest

from program_output import program_stderr
from harness import DEMO_TITLE


def test_shows_the_web_application_from_a_loopback_server(launch, demo):
    program = launch(KESTROW_DESKTOP_URL=demo.url)

    load = demo.wait_for_report("load")
    assert load["href"] == demo.url + "/"
    assert load["title"] == DEMO_TITLE

    window = program.wait_for_window(title=DEMO_TITLE)
    assert program.is_viewable(window)


@pytest.mark.parametrize(
    "environment_value, server_used",
    [
        pytest.param("other", "other", id="valid-address-is-used-for-this-run"),
        # Plain http is only for loopback hosts: the saved server is used instead.
        pytest.param("http://192.168.1.10", "saved", id="invalid-address-is-ignored-quietly"),
    ],
)
def test_environment_address_overrides_the_saved_server_without_saving(
    launch, home, demo_servers, environment_value, server_used
):
    servers = {"saved": demo_servers(), "other": demo_servers()}
    saved_bytes = home.write_settings(servers["saved"].url)
    environment_url = servers[environment_value].url if environment_value in servers else environment_value

    program = launch(KESTROW_DESKTOP_URL=environment_url)

    load = servers[server_used].wait_for_report("load")
    assert load["href"] == servers[server_used].url + "/"
    unused = [name for name in servers if name != server_used]
    for name in unused:
        assert servers[name].requests == [], f"the {name} server was asked for pages"

    assert program.quit() == 0
    assert home.settings_file.read_bytes() == saved_bytes
    assert program_stderr(program) == ""


def test_without_a_display_it_says_it_couldnt_start(launch):
    program = launch(DISPLAY=None, WAYLAND_DISPLAY=None)

    status = program.wait_for_exit(timeout=20)

    stderr = program.stderr_text()
    assert status != 0
    assert stderr.endswith("\n") and len(stderr.splitlines()) == 1, stderr
    assert stderr.startswith("kestrow: couldn't start"), stderr
