// The hosted database's value rules: key and child ordering, the sparse-array rule, the stored
// form, text forms, applying writes at paths, and database addresses.
#include <gtest/gtest.h>

#include "clients/rtdb/Snapshot.h"
#include "clients/rtdb/Url.h"
#include "rtdb/Tree.h"
#include "rtdb/Value.h"

namespace rtdb {
namespace {

Value J(const char* text) { return Value::parse(text); }

Value Stored(const char* text) {
  Value out;
  EXPECT_TRUE(Normalize(J(text), out, nullptr)) << text;
  return out;
}

std::vector<std::string> ChildKeys(const DataSnapshot& s) {
  std::vector<std::string> keys;
  for (const DataSnapshot& c : s.Children()) keys.push_back(c.Key());
  return keys;
}

TEST(RtdbOrder, KeysIntegersFirstNumericallyThenText) {
  DataSnapshot s("n", Stored(R"({"b":1,"10":1,"2":1,"-1":1,"a":1,"01":1,"1a":1,"2147483648":1})"));
  EXPECT_EQ(ChildKeys(s),
            (std::vector<std::string>{"-1", "2", "10", "01", "1a", "2147483648", "a", "b"}));
}

TEST(RtdbOrder, ByChildNullFalseTrueNumbersTextObjectsTiesByKey) {
  DataSnapshot s("leaderboard", Stored(R"({
      "obj":{"score":{"x":1}}, "txt":{"score":"10"}, "five_b":{"score":5}, "five_a":{"score":5},
      "half":{"score":2.5}, "neg":{"score":-3}, "t":{"score":true}, "f":{"score":false},
      "none":{"name":"x"}, "7":{"score":5}})"),
                 "score");
  EXPECT_EQ(ChildKeys(s), (std::vector<std::string>{"none", "f", "t", "neg", "half", "7", "five_a",
                                                    "five_b", "txt", "obj"}));
}

TEST(RtdbOrder, ByNestedChildAndListKeysNumerically) {
  DataSnapshot s("l", Stored(R"([{"s":{"v":3}},{"s":{"v":1}},{"s":{"v":2}},{"s":{"v":0}},
      {"s":{"v":9}},{"s":{"v":8}},{"s":{"v":7}},{"s":{"v":6}},{"s":{"v":5}},{"s":{"v":4}},
      {"s":{"v":-1}}])"),
                 "s/v");
  EXPECT_EQ(ChildKeys(s).front(), "10");
  DataSnapshot byKey("l", s.Stored());
  EXPECT_EQ(ChildKeys(byKey),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST(RtdbValues, SparseArrayRuleOnRead) {
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {
      {R"({"0":"a","1":"b"})", R"(["a","b"])"},
      {R"({"0":"a","2":"c"})", R"(["a",null,"c"])"},
      {R"({"1":"x"})", R"([null,"x"])"},
      {R"({"0":"a","5":"b"})", R"({"0":"a","5":"b"})"},  // too sparse
      {R"({"0":1,"x":2})", R"({"0":1,"x":2})"},
      {R"({"01":1})", R"({"01":1})"},
      {R"({"a":{"0":{"1":true}}})", R"({"a":[[null,true]]})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Export(J(c.stored)), J(c.read)) << c.stored;
  }
}

TEST(RtdbValues, NormalizeGivesStoredForm) {
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {
      {R"([1,null,3])", R"({"0":1,"2":3})"},
      {R"({"a":null})", "null"},
      {R"({"a":{},"b":[]})", "null"},
      {R"({"a":{"b":{}},"c":1})", R"({"c":1})"},
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"-0.0", "0"},
  };
  for (const Case& c : cases) {
    Value out;
    ASSERT_TRUE(Normalize(J(c.in), out, nullptr)) << c.in;
    EXPECT_EQ(out, J(c.stored)) << c.in;
  }
  Value deep = 1;
  for (int i = 0; i < 40; ++i) deep = Value{{"k", deep}};
  const Value refused[] = {J(R"({"a.b":1})"),
                           J(R"({"a/b":1})"),
                           J(R"({"":1})"),
                           J(R"({"$x":1})"),
                           Value(std::nan("")),
                           Value("\xff\xfe"),
                           deep};
  for (const Value& v : refused) {
    Value out;
    std::string why;
    EXPECT_FALSE(Normalize(v, out, &why))
        << v.dump(-1, ' ', false, Value::error_handler_t::replace);
    EXPECT_FALSE(why.empty());
  }
}

TEST(RtdbValues, ListLikeAcceptsArraysAndIndexKeyedObjects) {
  EXPECT_TRUE(IsListLike(J(R"([1,2])")));
  EXPECT_TRUE(IsListLike(J(R"({"0":"a","7":"b"})")));
  EXPECT_FALSE(IsListLike(J(R"({"0":"a","x":"b"})")));
  EXPECT_FALSE(IsListLike(J(R"({"-1":"a"})")));
  EXPECT_FALSE(IsListLike(J("5")));
  EXPECT_FALSE(IsListLike(Value()));
  // Position order, holes left out, whichever form the list came in.
  EXPECT_EQ(ListElements(J(R"({"10":"d","2":"c","0":"a"})")), (std::vector<Value>{"a", "c", "d"}));
  EXPECT_EQ(ListElements(J(R"(["a",null,"c"])")), (std::vector<Value>{"a", "c"}));
  MutableData sparse("leaderboard", Stored(R"({"0":{"score":1},"9":{"score":2}})"));
  EXPECT_TRUE(sparse.IsList());
  EXPECT_EQ(sparse.ChildrenCount(), 2);
  EXPECT_EQ(sparse.List().size(), 2u);
}

TEST(RtdbValues, TextForms) {
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {42, "42"},
      {-7, "-7"},
      {"abc", "abc"},
      {true, "true"},
      {false, "false"},
      {2.5, "2.5"},
      {18446744073709551615ULL, "18446744073709551615"},
      {Value(), ""},
      {J("[1]"), "[1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextForm(c.v), c.text);
  EXPECT_EQ(DataSnapshot("s", Stored("3.0")).ValueText(), "3");
  EXPECT_FALSE(DataSnapshot("s", Value()).ValueText().has_value());
  EXPECT_FALSE(DataSnapshot("s", Stored(R"({"a":1})")).Child("b").ValueText().has_value());
}

TEST(RtdbTree, PutAndPatchAtPaths) {
  struct Case {
    const char* before;
    const char* op;  // "put" or "patch"
    const char* path;
    const char* value;
    const char* after;
  } cases[] = {
      {"null", "put", "a/b", "1", R"({"a":{"b":1}})"},
      {R"({"a":{"b":1}})", "put", "a/b", "null", "null"},  // emptied parents go
      {R"({"a":{"b":1},"c":2})", "put", "a/b", "null", R"({"c":2})"},
      {R"({"a":{"b":5}})", "put", "a/b/c", "1", R"({"a":{"b":{"c":1}}})"},  // a leaf becomes a node
      {R"({"a":5})", "put", "a/b", "null", R"({"a":5})"},  // nothing there to delete
      {R"({"a":1})", "put", "", R"({"z":[1]})", R"({"z":{"0":1}})"},
      {R"({"a":{"b":1,"x":3}})", "patch", "a", R"({"b":null,"c/d":2})",
       R"({"a":{"x":3,"c":{"d":2}}})"},
      {R"({"a":{"b":1}})", "patch", "a", R"({"b":null})", "null"},
      {"null", "patch", "", R"({"l":[{"n":"p"}]})", R"({"l":{"0":{"n":"p"}}})"},
  };
  for (const Case& c : cases) {
    Value tree = J(c.before);
    Path path = *ParsePath(c.path, nullptr);
    Value v;
    if (std::string(c.op) == "put") {
      ASSERT_TRUE(Normalize(J(c.value), v, nullptr));
      PutAt(tree, path, v);
    } else {
      ASSERT_TRUE(NormalizePatch(J(c.value), v, nullptr));
      PatchAt(tree, path, v);
    }
    EXPECT_EQ(tree, J(c.after)) << c.op << " " << c.path << " " << c.value << " on " << c.before;
  }
}

TEST(RtdbTree, PathsAndTags) {
  EXPECT_EQ(ParsePath("/a//b/", nullptr)->keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ParsePath("", nullptr)->IsRoot());
  std::string why;
  EXPECT_FALSE(ParsePath("a.b/c", &why));
  EXPECT_FALSE(why.empty());
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "k/";
  EXPECT_FALSE(ParsePath(deep, nullptr));
  EXPECT_EQ(ETagOf(J(R"({"a":1,"b":2})")), ETagOf(J(R"({"b":2,"a":1})")));
  EXPECT_NE(ETagOf(J(R"({"a":1})")), ETagOf(J(R"({"a":2})")));
  EXPECT_NE(ETagOf(Value()), ETagOf(J("0")));
}

TEST(RtdbUrl, AddressesTokensAndEncoding) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://db.example.com", true},
      {"https://db.example.com:8443/", true},
      {"http://127.0.0.1:9000", true},
      {"http://localhost:1", true},
      {"http://[::1]:80", true},
      {"http://db.example.com", false},
      {"http://10.0.0.2:80", false},
      {"ftp://db.example.com", false},
      {"https://user@db.example.com", false},
      {"https://db.example.com/?auth=x", false},
      {"db.example.com", false},
      {"https://", false},
  };
  for (const Case& c : cases) {
    DatabaseAddress a;
    EXPECT_EQ(ParseDatabaseAddress(c.url, a, nullptr), c.ok) << c.url;
  }
  DatabaseAddress a;
  ASSERT_TRUE(ParseDatabaseAddress("https://db.example.com/", a, nullptr));
  EXPECT_EQ(JsonUrl(a, Path()), "https://db.example.com/.json");
  EXPECT_EQ(JsonUrl(a, Path{{"leader board", "ä"}}),
            "https://db.example.com/leader%20board/%C3%A4.json");
  std::string redacted =
      RedactUrl("https://h/x.json?orderBy=%22score%22&auth=s3cr3t&access_token=t0k&x=1");
  EXPECT_EQ(redacted.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(redacted.find("t0k"), std::string::npos);
  EXPECT_NE(redacted.find("orderBy=%22score%22"), std::string::npos);
}

}  // namespace
}  // namespace rtdb
