# Included by app/web/CMakeLists.txt after tazuline-web is declared: the browser's services (the
# settings parser shared with the desktop, the clients on localStorage, the database client) and
# their link into the page's executable.
add_library(vt_web_services STATIC ${CMAKE_CURRENT_LIST_DIR}/WebServices.cpp
            ${CMAKE_SOURCE_DIR}/app/Settings.cpp)
target_link_libraries(vt_web_services PUBLIC vt_game vt_backend_web vt_prefs_web vt_gameservices_web
                      vt_rtdb nlohmann_json::nlohmann_json)
if(TARGET tazuline-web)
  target_link_libraries(tazuline-web PRIVATE vt_web_services)
  # The database client runs on the page's main loop (WebServices::BeforeFrame), so the page goes online.
  target_compile_definitions(tazuline-web PRIVATE VT_HAVE_WEB_SERVICES=1 VT_HAVE_WEB_DATABASE=1)
endif()
