// The web build's files beside the database: content types, compression the browser accepts,
// precompressed siblings, cache lifetimes, ETags, paths that try to leave the folder, and CORS.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "server/StaticFiles.h"
#include "tests/rtdb/TestUtil.h"
#include "tests/server/Conformance.h"

namespace rtdb::server {
namespace {

using test::TempDir;

std::string Gunzip(const std::string& in) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out(in.size() * 50 + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

std::string Unbrotli(const std::string& in) {
  std::string out(in.size() * 50 + 1024, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return "<not brotli>";
  out.resize(size);
  return out;
}

std::string HeaderOf(const HttpResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "";
}

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Www = _Dir.Path() + "/www";
    std::filesystem::create_directories(_Www + "/sub");
    _Script = "function hello() { return 'hello from the web build'; }\n";
    for (int i = 0; i < 6; ++i) _Script += _Script;
    Put("index.html", "<!doctype html><title>page</title>");
    Put("app.js", _Script);
    Put("app.0123abcd.wasm", std::string(4096, '\x01'));
    Put("sub/index.html", "sub page");
    Put("pre.js", _Script);
    Put("pre.js.br", "precompressed brotli bytes");
    Put("pre.js.gz", "precompressed gzip bytes");
    Put("settings.json", R"({"database_url":""})");
    Put(".hidden", "hidden");
    Put("sub/.hidden", "hidden");
    Put("../secret.txt", "outside");
    std::filesystem::create_symlink(_Dir.Path() + "/secret.txt", _Www + "/out");
    std::filesystem::create_symlink(_Www + "/index.html", _Www + "/inside");
    std::string error;
    ASSERT_TRUE(_Files.Open(_Www, &error)) << error;
  }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(_Www + "/" + name, std::ios::binary | std::ios::trunc) << text;
  }
  HttpResponse Get(const std::string& path, std::vector<std::pair<std::string, std::string>> h = {},
                   const std::string& method = "GET") {
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.headers = std::move(h);
    return _Files.Serve(r);
  }
  TempDir _Dir;
  std::string _Www, _Script;
  StaticFiles _Files;
};

TEST_F(StaticFilesTest, ContentTypesAndCacheLifetimesFollowTheName) {
  struct Case {
    const char* name;
    const char* type;
  } types[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"a.js", "application/javascript; charset=utf-8"},
      {"a.0123abcd.wasm", "application/wasm"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.json", "application/json; charset=utf-8"},
      {"manifest.webmanifest", "application/manifest+json; charset=utf-8"},
      {"icon.png", "image/png"},
      {"icon.svg", "image/svg+xml"},
      {"font.woff2", "font/woff2"},
      {"a.ogg", "audio/ogg"},
      {"a.wav", "audio/wav"},
      {"a.mp3", "audio/mpeg"},
      {"UPPER.PNG", "image/png"},
      {"noextension", "application/octet-stream"},
  };
  for (const Case& c : types) EXPECT_EQ(StaticFiles::TypeOf(c.name), c.type) << c.name;
  const std::string year = "public, max-age=31536000, immutable";
  struct Life {
    const char* name;
    std::string control;
  } lives[] = {
      {"app.0123abcd.wasm", year},          {"fonts/Nikumaru.89abcdef01.woff2", year},
      {"index.html", "no-cache"},           {"sw.js", "no-cache"},
      {"manifest.webmanifest", "no-cache"}, {"app.js", "no-cache"},
      {"app.0123.js", "no-cache"},      // too short to be a content hash
      {"app.0123abcz.js", "no-cache"},  // not hexadecimal
  };
  for (const Life& l : lives) EXPECT_EQ(StaticFiles::CacheControlOf(l.name), l.control) << l.name;

  HttpResponse root = Get("/");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.body, "<!doctype html><title>page</title>");
  EXPECT_EQ(HeaderOf(root, "Cache-Control"), "no-cache");
  EXPECT_EQ(Get("/sub/").body, "sub page");
  EXPECT_EQ(Get("/sub").body, "sub page");
  EXPECT_EQ(HeaderOf(Get("/app.0123abcd.wasm"), "Cache-Control"), year);
  EXPECT_EQ(Get("/missing.js").status, 404);
  EXPECT_EQ(Get("/app.js", {}, "POST").status, 405);
}

TEST_F(StaticFilesTest, CompressionFollowsAcceptEncodingAndPrefersPrecompressedSiblings) {
  struct Case {
    std::string accept;
    std::string coding;
  } cases[] = {
      {"gzip, deflate, br", "br"},
      {"gzip", "gzip"},
      {"br;q=0, gzip", "gzip"},
      {"GZIP;q=0.5", "gzip"},
      {"*", "br"},
      {"identity", ""},
      {"", ""},
      {"gzip;q=0, br;q=0", ""},
  };
  for (const Case& c : cases) {
    HttpResponse r = Get("/app.js", {{"Accept-Encoding", c.accept}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(HeaderOf(r, "Content-Encoding"), c.coding) << c.accept;
    EXPECT_EQ(HeaderOf(r, "Vary"), "Accept-Encoding");
    std::string plain = c.coding == "br"     ? Unbrotli(r.body)
                        : c.coding == "gzip" ? Gunzip(r.body)
                                             : r.body;
    EXPECT_EQ(plain, _Script) << c.accept;
    if (!c.coding.empty()) {
      EXPECT_LT(r.body.size(), _Script.size() / 4);
    }
  }
  // The wasm is compressed too; a precompressed sibling is sent as it is.
  EXPECT_EQ(HeaderOf(Get("/app.0123abcd.wasm", {{"Accept-Encoding", "gzip"}}), "Content-Encoding"),
            "gzip");
  EXPECT_EQ(Get("/pre.js", {{"Accept-Encoding", "br"}}).body, "precompressed brotli bytes");
  EXPECT_EQ(Get("/pre.js", {{"Accept-Encoding", "gzip"}}).body, "precompressed gzip bytes");
  EXPECT_EQ(Get("/pre.js").body, _Script);
}

TEST_F(StaticFilesTest, ETagsAnswer304UntilTheFileChanges) {
  HttpResponse first = Get("/app.js");
  const std::string tag = HeaderOf(first, "ETag");
  ASSERT_FALSE(tag.empty());
  HttpResponse again = Get("/app.js", {{"If-None-Match", tag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  // Each encoding has its own tag, so a cache never mixes them up.
  const std::string gzTag = HeaderOf(Get("/app.js", {{"Accept-Encoding", "gzip"}}), "ETag");
  EXPECT_NE(gzTag, tag);
  EXPECT_EQ(Get("/app.js", {{"Accept-Encoding", "gzip"}, {"If-None-Match", gzTag}}).status, 304);
  EXPECT_EQ(Get("/app.js", {{"If-None-Match", gzTag}}).status, 200);

  Put("app.js", "changed");
  // A new modification time even within the file system's clock resolution.
  std::filesystem::last_write_time(
      _Www + "/app.js", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  HttpResponse changed = Get("/app.js", {{"If-None-Match", tag}});
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "changed");
  EXPECT_NE(HeaderOf(changed, "ETag"), tag);
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderIsReachable) {
  for (const char* path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/%2E%2E/%2E%2E/secret.txt",
        "/sub/../../secret.txt", "/index.html%00.png", "/out", "/./index.html",
        "/sub\\..\\..\\secret.txt", "relative.html", "/%zz", "/.hidden", "/sub/.hidden"}) {
    HttpResponse r = Get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << path;
  }
  EXPECT_EQ(Get("/inside").status, 200);  // a link that stays inside is fine
}

TEST(ServerWww, FilesAndTheDatabaseShareTheOriginAndCorsIsForListedOriginsOnly) {
  TempDir dir;
  const std::string www = dir.Path() + "/www";
  std::filesystem::create_directories(www);
  std::ofstream(www + "/index.html") << "<!doctype html>";
  std::ofstream(www + "/settings.json") << R"({"database_url":""})";
  test::ServerProcess server;
  // One origin from the flag, one from the settings file.
  std::ofstream(dir.Path() + "/settings.json")
      << R"({"allow_origins": ["https://other.example.com"]})";
  ASSERT_TRUE(
      server.Start({"--port", "0", "--data-dir", dir.Path() + "/db", "--www", www, "--allow-origin",
                    "https://play.example.com", "--settings", dir.Path() + "/settings.json"}));
  conformance::Client c(server.Url(), "");
  EXPECT_EQ(c.Send("GET", "/").body, "<!doctype html>");
  EXPECT_EQ(c.Send("GET", "/settings.json").body, R"({"database_url":""})");
  EXPECT_EQ(c.Send("PUT", "/leaderboard/0/score.json", {}, "7").status, 200);
  EXPECT_EQ(c.Send("GET", "/leaderboard.json").body, "[{\"score\":7}]");
  EXPECT_EQ(c.Send("GET", "/missing.js").status, 404);

  const std::string allowed = "Origin: https://play.example.com";
  conformance::Reply preflight =
      c.Send("OPTIONS", "/leaderboard.json",
             {allowed, "Access-Control-Request-Method: PUT",
              "Access-Control-Request-Headers: content-type, x-firebase-etag"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers["access-control-allow-origin"], "https://play.example.com");
  EXPECT_NE(preflight.headers["access-control-allow-methods"].find("PUT"), std::string::npos);
  EXPECT_EQ(preflight.headers["access-control-allow-headers"], "content-type, x-firebase-etag");
  conformance::Reply read = c.Send("GET", "/leaderboard.json", {allowed});
  EXPECT_EQ(read.headers["access-control-allow-origin"], "https://play.example.com");
  EXPECT_EQ(read.headers["vary"], "Origin");

  EXPECT_EQ(c.Send("OPTIONS", "/leaderboard.json",
                   {"Origin: https://other.example.com", "Access-Control-Request-Method: GET"})
                .status,
            204);
  const std::string other = "Origin: https://elsewhere.example.com";
  EXPECT_EQ(
      c.Send("OPTIONS", "/leaderboard.json", {other, "Access-Control-Request-Method: PUT"}).status,
      403);
  EXPECT_EQ(
      c.Send("GET", "/leaderboard.json", {other}).headers.count("access-control-allow-origin"), 0u);
  // No --allow-origin: no origin is allowed.
  test::ServerProcess plain;
  ASSERT_TRUE(plain.Start({"--port", "0", "--data-dir", dir.Path() + "/db2"}));
  conformance::Client p(plain.Url(), "");
  EXPECT_EQ(p.Send("OPTIONS", "/a.json", {allowed, "Access-Control-Request-Method: GET"}).status,
            403);
  EXPECT_EQ(p.Send("GET", "/a.json", {allowed}).headers.count("access-control-allow-origin"), 0u);
}

}  // namespace
}  // namespace rtdb::server
