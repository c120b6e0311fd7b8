# The browser build's stand-ins for the host packages, and its compiler options.
#
# - No threads: the browser build runs on the page's main loop (clients use main-loop executors).
#   Threads::Threads is an empty target, so nothing turns on emscripten's pthreads.
# - nlohmann/json comes from a folder that holds only its headers, so no other host header leaks in.
# - GoogleTest is compiled from Debian's sources (googletest) for the unit tests run under Node.
# - Exceptions are off: emscripten's default (-fignore-exceptions, catching disabled) compiles the
#   database client's try/catch guards but a throw aborts; the game raises none.
add_library(Threads::Threads INTERFACE IMPORTED)

set(VT_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${VT_JSON_INCLUDE}/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${VT_JSON_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${VT_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VT_JSON_INCLUDE})

add_compile_definitions(VT_WEB=1 JSON_NOEXCEPTION=1)
# Optimised builds compile for size and link as one unit (LTO): the page's wasm is what a phone
# on a slow network waits for before the first frame, and LTO drops and merges what the
# per-library link keeps (-7 % of the wasm as sent; -Oz gave 0.1 % more than -Os).
if(CMAKE_BUILD_TYPE MATCHES "Rel|MinSize")
  add_compile_options(-Os -flto)
  add_link_options(-flto)
endif()

set(VT_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources for the wasm unit tests")
if(EXISTS ${VT_GTEST_SRC}/googletest/src/gtest-all.cc)
  add_library(vt_gtest STATIC ${VT_GTEST_SRC}/googletest/src/gtest-all.cc
                              ${VT_GTEST_SRC}/googlemock/src/gmock-all.cc)
  target_include_directories(vt_gtest SYSTEM PUBLIC
    ${VT_GTEST_SRC}/googletest/include ${VT_GTEST_SRC}/googlemock/include
    PRIVATE ${VT_GTEST_SRC}/googletest ${VT_GTEST_SRC}/googlemock)
  target_compile_definitions(vt_gtest PUBLIC GTEST_HAS_PTHREAD=0)
  target_compile_options(vt_gtest PRIVATE -w)
  add_library(vt_gtest_main STATIC ${VT_GTEST_SRC}/googletest/src/gtest_main.cc)
  target_link_libraries(vt_gtest_main PUBLIC vt_gtest)
  add_library(GTest::gtest ALIAS vt_gtest)
  add_library(GTest::gmock ALIAS vt_gtest)
  add_library(GTest::gtest_main ALIAS vt_gtest_main)
endif()
