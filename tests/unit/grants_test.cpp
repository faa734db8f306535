/*
 * Checks which commands a page may call, decided from a list of grants, the command, the label of
 * the window and the Origin the call came with. Most tests take the built-in grants, add the one
 * made for a server address, and run a table of calls through command_allowed. Others write grants
 * by hand to show how a deny works, look into the server's grant itself, or hold the permission
 * names in the grants against the command table. The tests share only constants, so their order
 * does not matter.
 */
#include "web/grants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// A call that came with no Origin at all, which is not the same as an empty one; both are refused.
constexpr std::optional<std::string_view> no_header = std::nullopt;

// The views point at string literals, which outlive every table. An origin without a value stands
// for a call with no Origin header.
struct CallCase {
  std::string_view command;
  std::string_view window;
  std::optional<std::string_view> origin;
  bool allowed;
};

// The quotes make stray blanks visible, as in the label "main ", and a missing Origin prints as
// (none) where an empty one prints as "". The expected result is left out, since the failed
// comparison prints it.
std::string describe(const CallCase& call) {
  return std::string(call.command) + " from window \"" + std::string(call.window) +
         "\" with Origin " + (call.origin ? "\"" + std::string(*call.origin) + "\"" : "(none)");
}

// The built-in grants plus the run-time grant for `server_address`.
std::vector<Grant> grants_for_server(std::string_view server_address) {
  const std::optional<url::Url> server = url::parse(server_address);
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. The test is marked as failed and goes on with the built-in grants alone, hence the
  // checks before each dereference.
  EXPECT_TRUE(server) << server_address;
  std::vector<Grant> grants = built_in_grants();
  if (server) {
    tl::expected<Grant, std::string> grant = server_grant(*server);
    EXPECT_TRUE(grant) << server_address;
    if (grant) grants.push_back(*grant);
  }
  return grants;
}

// Does not stop at the first wrong row, so one run shows every call that is decided wrongly.
void expect_calls(const std::vector<Grant>& grants, const std::vector<CallCase>& calls) {
  for (const CallCase& call : calls) {
    EXPECT_EQ(command_allowed(grants, call.command, call.window, call.origin), call.allowed)
        << describe(call);
  }
}

// An origin in serialised form: scheme and host without the closing slash that the server's
// address has. With the slash it would be refused.
constexpr std::string_view server_page = "https://app.example.com";
// The origin of the program's own pages, also without a closing slash.
constexpr std::string_view local = "kestrow-local://localhost";

TEST(CommandAllowed, ServerPagesInTheMainWindowGetTheWebApplicationsCommandsOnly) {
  // change_server, server_settings and trust_certificate are allowed to a local page in this same
  // window, so for them it is the origin that makes the difference. set_server, forget_certificate
  // and core:window|close belong to the "server" window and are refused here to either kind of
  // page.
  expect_calls(grants_for_server("https://app.example.com/"),
               {
                   {"attach", "main", server_page, true},
                   {"notify", "main", server_page, true},
                   {"set_badge", "main", server_page, true},
                   {"check_updates", "main", server_page, true},
                   {"core:event|listen", "main", server_page, true},
                   {"core:event|unlisten", "main", server_page, true},
                   {"core:window|start_dragging", "main", server_page, true},
                   {"core:window|internal_toggle_maximize", "main", server_page, true},
                   {"set_server", "main", server_page, false},
                   {"server_settings", "main", server_page, false},
                   {"change_server", "main", server_page, false},
                   {"trust_certificate", "main", server_page, false},
                   {"forget_certificate", "main", server_page, false},
                   {"core:window|close", "main", server_page, false},
               });
}

TEST(CommandAllowed, OtherWindowsGetNothingFromTheServerGrant) {
  // The server's grant names only the window "main", so its origin is worth nothing elsewhere. The
  // "server" rows matter most: a local page may call server_settings and set_server there, but a
  // page of the server loaded in that window may not.
  expect_calls(grants_for_server("https://app.example.com/"),
               {
                   {"attach", "viewer-0", server_page, false},
                   {"notify", "viewer-0", server_page, false},
                   {"core:event|listen", "viewer-0", server_page, false},
                   {"core:window|start_dragging", "viewer-0", server_page, false},
                   {"attach", "server", server_page, false},
                   {"server_settings", "server", server_page, false},
                   {"set_server", "server", server_page, false},
                   // Labels are compared exactly.
                   {"attach", "Main", server_page, false},
                   {"attach", "main ", server_page, false},
                   {"attach", "", server_page, false},
               });
}

TEST(CommandAllowed, LocalPagesGetTheirOwnGrantsByWindow) {
  // Grants add up: a local page in the main window has its built-in grant and also the server's
  // grant, which covers local pages. That is why attach is allowed there but not in the "server"
  // window, which the server's grant does not name. server_settings is open to local pages in both
  // windows, and a viewer window has no grant at all for them.
  expect_calls(grants_for_server("https://app.example.com/"),
               {
                   // The unreachable page in the main window: its local grant, and
                   // everything the run-time grant allows.
                   {"change_server", "main", local, true},
                   {"server_settings", "main", local, true},
                   {"attach", "main", local, true},
                   {"notify", "main", local, true},
                   {"set_badge", "main", local, true},
                   {"check_updates", "main", local, true},
                   {"core:event|listen", "main", local, true},
                   {"core:window|start_dragging", "main", local, true},
                   {"trust_certificate", "main", local, true},
                   {"set_server", "main", local, false},
                   {"forget_certificate", "main", local, false},
                   {"core:window|close", "main", local, false},
                   // The Change Server page.
                   {"server_settings", "server", local, true},
                   {"set_server", "server", local, true},
                   {"core:window|close", "server", local, true},
                   {"forget_certificate", "server", local, true},
                   {"change_server", "server", local, false},
                   {"trust_certificate", "server", local, false},
                   {"attach", "server", local, false},
                   {"core:event|listen", "server", local, false},
                   {"core:window|start_dragging", "server", local, false},
                   // A local page in a viewer window.
                   {"server_settings", "viewer-0", local, false},
                   {"change_server", "viewer-0", local, false},
                   {"trust_certificate", "viewer-0", local, false},
                   {"forget_certificate", "viewer-0", local, false},
                   {"attach", "viewer-0", local, false},
               });
}

TEST(CommandAllowed, OnlyTheExactSerialisedOriginOfTheServerOrTheLocalPagesCounts) {
  const std::vector<Grant> grants = grants_for_server("https://app.example.com/");
  const std::vector<std::optional<std::string_view>> refused_origins = {
      no_header,
      "",
      "null",
      "garbage",
      "https://evil.test",
      "https://app.example.com:8443",
      "http://app.example.com",
      "wss://app.example.com",
      "https://app.example.com/",
      "https://app.example.com/tasks",
      "https://APP.example.com",
      "https://app.example.com:443",
      " https://app.example.com",
      "https://app.example.com@evil.test",
      "https://evil.test@app.example.com",
      "https://user@app.example.com",
      "https://app.example.com.evil.test",
      "https://api.example.com",
      "blob:https://app.example.com/1b2c",
      "kestrow-local://localhost/",
      "kestrow-local://LOCALHOST",
      "kestrow-local://other",
      "file://",
      "data:text/html,hi",
  };
  for (const std::optional<std::string_view>& origin : refused_origins) {
    // One command from the server's grant and one from the built-in grants for local pages, so
    // that each origin is tried against both kinds.
    for (const std::string_view command : {"attach", "server_settings"}) {
      // The false only fills the last field of the case; describe does not print it.
      EXPECT_FALSE(command_allowed(grants, command, "main", origin))
          << describe({command, "main", origin, false});
    }
  }
}

TEST(CommandAllowed, TheServersPortSchemeAndHostAllCount) {
  // A port other than the scheme's default is part of the origin, so leaving it out is as wrong as
  // giving another.
  expect_calls(grants_for_server("https://app.example.com:8443/"),
               {
                   {"attach", "main", "https://app.example.com:8443", true},
                   {"attach", "main", "https://app.example.com", false},
                   {"attach", "main", "https://app.example.com:9443", false},
                   {"attach", "main", "http://app.example.com:8443", false},
               });
  expect_calls(grants_for_server("http://127.0.0.1:8080/"),
               {
                   {"notify", "main", "http://127.0.0.1:8080", true},
                   {"notify", "main", "https://127.0.0.1:8080", false},
                   {"notify", "main", "http://127.0.0.1", false},
                   {"notify", "main", "http://localhost:8080", false},
               });
  // An IPv6 host counts in its shortened form only, even though the long form is the same address.
  expect_calls(grants_for_server("http://[::1]:8080/"),
               {
                   {"notify", "main", "http://[::1]:8080", true},
                   {"notify", "main", "http://[0:0:0:0:0:0:0:1]:8080", false},
               });
}

TEST(CommandAllowed, InternationalHostsMatchOnlyInTheirSerialisedForm) {
  // Parsing the address turns the host into its ASCII form, and the grant's origin carries that.
  // The name as a person types it therefore does not match.
  expect_calls(grants_for_server("https://bücher.example/"),
               {
                   {"attach", "main", "https://xn--bcher-kva.example", true},
                   {"attach", "main", "https://bücher.example", false},
               });
}

TEST(CommandAllowed, UnknownCommandsAreRefusedWhateverTheCaller) {
  // Command names are compared exactly: a capital or a trailing blank makes another name.
  // "allow-attach" is the name of a permission, not of a command, and does not work in its place.
  expect_calls(grants_for_server("https://app.example.com/"),
               {
                   {"launch", "main", server_page, false},
                   {"Attach", "main", server_page, false},
                   {"attach ", "main", server_page, false},
                   {"", "main", server_page, false},
                   {"allow-attach", "main", server_page, false},
                   {"core:window|minimize", "main", server_page, false},
                   {"plugin:dialog|message", "main", local, false},
               });
}

TEST(CommandAllowed, NothingIsAllowedWithoutGrants) {
  // Both calls are allowed once the usual grants are there, so it is the empty list alone that
  // refuses them.
  EXPECT_FALSE(command_allowed({}, "server_settings", "server", local));
  EXPECT_FALSE(command_allowed({}, "attach", "main", server_page));
}

TEST(CommandAllowed, ADenyPermissionWinsOnlyWhereItsGrantApplies) {
  const url::Origin server_origin = url::parse("https://app.example.com/")->origin();
  // The wide grant: two windows, the server's origin and local pages.
  const Grant allow_attach{.identifier = "allow",
                           .windows = {"main", "viewer-0"},
                           .covers_local_pages = true,
                           .remote = server_origin,
                           .permissions = {"allow-attach", "allow-notify"}};
  // The narrow one denies attach for the same origin, but only in "main" and not for local pages.
  const Grant deny_in_main{.identifier = "deny",
                           .windows = {"main"},
                           .covers_local_pages = false,
                           .remote = server_origin,
                           .permissions = {"deny-attach"}};
  // Both grants apply to the first call, and the deny wins. Each of the other three falls outside
  // the deny in one way: another command, another window, a local page.
  expect_calls({allow_attach, deny_in_main}, {
                                                 {"attach", "main", server_page, false},
                                                 {"notify", "main", server_page, true},
                                                 {"attach", "viewer-0", server_page, true},
                                                 {"attach", "main", local, true},
                                             });
  // The order of the grants does not matter.
  expect_calls({deny_in_main, allow_attach}, {{"attach", "main", server_page, false}});
}

TEST(ServerGrant, CoversTheMainWindowTheServersOriginAndLocalPages) {
  const tl::expected<Grant, std::string> grant =
      server_grant(*url::parse("https://app.example.com:8443/"));
  // ASSERT, because the lines below dereference the grant and would have nothing to read after a
  // refusal.
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->identifier, "server");
  EXPECT_EQ(grant->windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(grant->covers_local_pages);
  ASSERT_TRUE(grant->remote);
  // The port is kept, while the path of the address is dropped.
  EXPECT_EQ(grant->remote->serialize(), "https://app.example.com:8443");
  // The lists are compared in order, so moving a permission inside the server's grant fails here
  // as well as adding or removing one.
  EXPECT_EQ(grant->permissions,
            (std::vector<std::string>{"core:event:allow-listen", "core:event:allow-unlisten",
                                      "allow-attach", "allow-set-badge", "allow-notify",
                                      "allow-check-updates", "core:window:allow-start-dragging",
                                      "core:window:allow-internal-toggle-maximize"}));
}

TEST(ServerGrant, RefusesAnAddressWithoutAWebOrigin) {
  // Both addresses parse, and it is server_grant that turns them down, so a grant for a server
  // cannot be made from a local page's address or from a file.
  EXPECT_FALSE(server_grant(*url::parse("kestrow-local://localhost/")));
  EXPECT_FALSE(server_grant(*url::parse("file:///srv/app/")));
}

TEST(CommandTable, ProgramCommandsFollowTheNamingRule) {
  // Only the program's own commands follow this rule. The "core:" commands have permissions of
  // another shape, such as "core:event:allow-listen" for core:event|listen.
  for (const std::string_view command : {"attach", "change_server", "check_updates", "notify",
                                         "server_settings", "set_badge", "set_server",
                                         "trust_certificate", "forget_certificate"}) {
    std::string hyphenated(command);
    // Commands use underscores and permissions hyphens: set_badge gives "allow-set-badge" and
    // "deny-set-badge".
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    const std::optional<CommandFacts> facts = command_facts(command);
    // Stops before facts is dereferenced when the table has no row for the command.
    ASSERT_TRUE(facts) << command;
    EXPECT_EQ(facts->permissions.allow, "allow-" + hyphenated);
    EXPECT_EQ(facts->permissions.deny, "deny-" + hyphenated);
  }
}

TEST(CommandTable, NoGrantUsesAPermissionTheTableDoesNotKnow) {
  std::vector<Grant> grants = built_in_grants();
  // The server's grant is made at run time and is not among the built-in ones, so it has to be
  // added to be checked.
  grants.push_back(*server_grant(*url::parse("https://app.example.com/")));
  for (const Grant& grant : grants) {
    for (const std::string& permission : grant.permissions) {
      const auto table = command_table();
      // Guards against a misspelt permission, which would belong to no command. Only the allow
      // names are searched, so a deny permission in one of these grants would fail here too.
      EXPECT_TRUE(
          std::any_of(table.begin(), table.end(),
                      [&](const CommandFacts& row) { return row.permissions.allow == permission; }))
          << grant.identifier << ": " << permission;
    }
  }
}

}  // namespace
}  // namespace kestrow
