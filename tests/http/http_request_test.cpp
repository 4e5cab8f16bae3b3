#include "http/http_request.h"

#include <gtest/gtest.h>

namespace kasumido {
namespace {

TEST(RequestLines, WritesTheGivenLinesInTheirFixedOrder) {
  RequestHead plain;
  plain.RequestPath = "/lnovel/kongetsu.html";
  plain.Host = "site.test";
  plain.Accept = "image/gif, */*";
  plain.Agent = "Mozilla/3.0 (compatible)";

  RequestHead every = plain;
  every.Sender = "me@example.test";
  every.Reference = "http://site.test/";
  every.AcceptLanguage = "ja";
  every.NoCache = true;
  every.ModifiedSince = 1709629440;  // 2024-03-05 09:04:00 UTC
  every.Username = "Aladdin";
  every.Password = "open sesame";
  every.ThroughProxy = true;
  every.ProxyUsername = "p";
  every.ProxyPassword = "q";
  every.Cookie = "a=1";

  RequestHead direct_with_proxy_user = plain;
  direct_with_proxy_user.ProxyUsername = "p";
  direct_with_proxy_user.Accept.clear();
  direct_with_proxy_user.Agent.clear();

  struct Case {
    const char* name;
    const RequestHead& head;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"plain",
       plain,
       {"GET /lnovel/kongetsu.html HTTP/1.0", "Accept: image/gif, */*",
        "User-Agent: Mozilla/3.0 (compatible)", "Host: site.test"}},
      {"every optional line",
       every,
       {"GET /lnovel/kongetsu.html HTTP/1.0", "From: me@example.test", "Accept: image/gif, */*",
        "Referer: http://site.test/", "Accept-Language: ja", "User-Agent: Mozilla/3.0 (compatible)",
        "Host: site.test", "Pragma: no-cache", "If-Modified-Since: Tue, 05 Mar 2024 09:04:00 GMT",
        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Proxy-Authorization: Basic cDpx",
        "Cookie: a=1"}},
      // Empty values are left out; proxy credentials only go to a proxy.
      {"empty values, no proxy",
       direct_with_proxy_user,
       {"GET /lnovel/kongetsu.html HTTP/1.0", "Host: site.test"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RequestLines(c.head), c.expected);
  }
}

TEST(Base64Encode, PadsTheLastGroup) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe", "//4="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
}

}  // namespace
}  // namespace kasumido
