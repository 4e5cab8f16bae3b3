#include "http/request_target.h"

#include <gtest/gtest.h>

namespace kasumido {
namespace {

RequestTarget Target(bool proxy, const char* host, const char* connect_host, const char* port,
                     const char* path) {
  return RequestTarget{proxy, host, connect_host, port, path, false, ""};
}
// A TLS target: direct, or through the proxy's tunnel to `tunnel`.
RequestTarget Secure(bool proxy, const char* host, const char* connect_host, const char* port,
                     const char* path, const char* tunnel = "") {
  return RequestTarget{proxy, host, connect_host, port, path, true, tunnel};
}

TEST(TargetForUrl, ChoosesHostPortAndRequestPathDirectAndThroughAProxy) {
  struct Case {
    const char* url;
    const char* proxy;
    const char* proxy_port;
    RequestTarget expected;
  };
  const Case cases[] = {
      {"http://site.test/lnovel/kongetsu.html", "", "80",
       Target(false, "site.test", "site.test", "80", "/lnovel/kongetsu.html")},
      {"http://site.test:8080/a", "", "80", Target(false, "site.test", "site.test", "8080", "/a")},
      {"http://site.test", "", "80", Target(false, "site.test", "site.test", "80", "/")},
      {"http://site.test/lnovel/kongetsu.html", "proxy.test", "3128",
       Target(true, "site.test", "proxy.test", "3128", "http://site.test/lnovel/kongetsu.html")},
      // The proxy's own port wins over ProxyPort; the URL's port stays in the target.
      {"http://site.test:8080/a", "proxy.test:8000", "3128",
       Target(true, "site.test", "proxy.test", "8000", "http://site.test:8080/a")},
      // No path: the bare absolute URL, nothing added.
      {"http://site.test", "proxy.test", "80",
       Target(true, "site.test", "proxy.test", "80", "http://site.test")},
      {"site.test/a", "proxy.test", "",
       Target(true, "site.test", "proxy.test", "", "http://site.test/a")},
      {"https://site.test/a", "", "80", Secure(false, "site.test", "site.test", "443", "/a")},
      {"https://site.test:8443", "", "80", Secure(false, "site.test", "site.test", "8443", "/")},
      // Through a proxy: a tunnel to the site, and the path alone.
      {"https://site.test/a?b", "proxy.test", "3128",
       Secure(true, "site.test", "proxy.test", "3128", "/a?b", "site.test:443")},
      {"https://site.test:8443", "proxy.test:8000", "3128",
       Secure(true, "site.test", "proxy.test", "8000", "/", "site.test:8443")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " via '" + c.proxy + "'");
    const TargetChoice choice = TargetForUrl(c.url, c.proxy, c.proxy_port);
    EXPECT_EQ(choice.Target, c.expected);
    EXPECT_FALSE(choice.User.has_value());
  }
}

TEST(TargetForUrl, TakesEachCredentialThatTheUrlWrites) {
  const TargetChoice both = TargetForUrl("http://ann:secret@site.test/", "", "80");
  EXPECT_EQ(both.User, "ann");
  EXPECT_EQ(both.Password, "secret");
  EXPECT_EQ(both.Target.TargetHost, "site.test");
  const TargetChoice user_only = TargetForUrl("http://ann@site.test/", "", "80");
  EXPECT_EQ(user_only.User, "ann");
  EXPECT_FALSE(user_only.Password.has_value());
}

TEST(RelocatedTarget, FollowsAbsoluteRootedAndRelativeLocations) {
  const RequestTarget direct =
      Target(false, "site.test", "site.test", "8080", "/lnovel/kongetsu.html?m=1/2");
  const RequestTarget proxied =
      Target(true, "site.test", "old-proxy", "1", "http://site.test:8080/lnovel/kongetsu.html");
  const RequestTarget proxied_bare = Target(true, "site.test", "p", "1", "http://site.test");
  const RequestTarget secure = Secure(false, "site.test", "site.test", "443", "/lnovel/k.html");
  const RequestTarget tunnelled =
      Secure(true, "site.test", "old-proxy", "1", "/lnovel/k.html", "site.test:443");
  struct Case {
    const RequestTarget& current;
    const char* location;
    RequestTarget expected;
  };
  const Case cases[] = {
      {direct, "/moved.html", Target(false, "site.test", "site.test", "8080", "/moved.html")},
      {direct, "http://other.test/x", Target(false, "other.test", "other.test", "80", "/x")},
      {direct, "http://other.test:81", Target(false, "other.test", "other.test", "81", "/")},
      // Relative: the directory ends at the last "/" before the "?".
      {direct, "next.html", Target(false, "site.test", "site.test", "8080", "/lnovel/next.html")},
      // An upper-case scheme is not "http://": relative.
      {direct, "HTTP://other.test/x",
       Target(false, "site.test", "site.test", "8080", "/lnovel/HTTP://other.test/x")},
      {proxied, "/moved.html",
       Target(true, "site.test", "proxy.test", "3128", "http://site.test:8080/moved.html")},
      {proxied, "http://other.test/x",
       Target(true, "other.test", "proxy.test", "3128", "http://other.test/x")},
      {proxied, "http://other.test",
       Target(true, "other.test", "proxy.test", "3128", "http://other.test")},
      {proxied, "next.html",
       Target(true, "site.test", "proxy.test", "3128", "http://site.test:8080/lnovel/next.html")},
      // A target without a path stands for the root: the host is kept.
      {proxied_bare, "next.html",
       Target(true, "site.test", "proxy.test", "3128", "http://site.test/next.html")},
      // Between the schemes, both ways; rooted and relative values keep the scheme.
      {direct, "https://other.test/x", Secure(false, "other.test", "other.test", "443", "/x")},
      {secure, "http://other.test/x", Target(false, "other.test", "other.test", "80", "/x")},
      {secure, "/moved.html", Secure(false, "site.test", "site.test", "443", "/moved.html")},
      {secure, "next.html", Secure(false, "site.test", "site.test", "443", "/lnovel/next.html")},
      {secure, "HTTPS://x/y",
       Secure(false, "site.test", "site.test", "443", "/lnovel/HTTPS://x/y")},
      {proxied, "https://other.test:8443/x",
       Secure(true, "other.test", "proxy.test", "3128", "/x", "other.test:8443")},
      {tunnelled, "/moved.html",
       Secure(true, "site.test", "proxy.test", "3128", "/moved.html", "site.test:443")},
      {tunnelled, "next.html",
       Secure(true, "site.test", "proxy.test", "3128", "/lnovel/next.html", "site.test:443")},
      {tunnelled, "http://other.test/x",
       Target(true, "other.test", "proxy.test", "3128", "http://other.test/x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current.RequestPath) + " + " + c.location);
    EXPECT_EQ(RelocatedTarget(c.current, c.location, "proxy.test", "3128").Target, c.expected);
  }
}

TEST(RelocatedTarget, TakesCredentialsOnlyWhenUserAndPasswordAreBothWritten) {
  const RequestTarget current = Target(false, "a", "a", "80", "/");
  const TargetChoice both = RelocatedTarget(current, "http://u:p@b/x", "", "");
  EXPECT_EQ(both.User, "u");
  EXPECT_EQ(both.Password, "p");
  EXPECT_EQ(both.Target.TargetHost, "b");
  const TargetChoice user_only = RelocatedTarget(current, "http://u@b/x", "", "");
  EXPECT_FALSE(user_only.User.has_value());
  EXPECT_FALSE(user_only.Password.has_value());
}

}  // namespace
}  // namespace kasumido
