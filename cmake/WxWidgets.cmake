# Imports the static wxWidgets built by scripts/bootstrap.sh through its
# wx-config, as the target wx::wx (core, base and net with web requests).
set(QV_WX_CONFIG "" CACHE FILEPATH "wx-config of the wxWidgets build to use")
if(NOT QV_WX_CONFIG)
  message(FATAL_ERROR "Set QV_WX_CONFIG to the wx-config printed by scripts/bootstrap.sh")
endif()

function(qv_wx_config out)
  execute_process(COMMAND "${QV_WX_CONFIG}" ${ARGN}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${QV_WX_CONFIG} ${ARGN} failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

qv_wx_config(WX_CXXFLAGS --cxxflags)
qv_wx_config(WX_LIBS --libs core,base,net)
qv_wx_config(WX_VERSION --version)

find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(CURL REQUIRED)

add_library(wx::wx INTERFACE IMPORTED GLOBAL)
target_compile_options(wx::wx INTERFACE ${WX_CXXFLAGS})
# A static wx's link line may leave libcurl out, and the downloader calls
# libcurl itself: link it explicitly.
target_link_libraries(wx::wx INTERFACE ${WX_LIBS} CURL::libcurl PkgConfig::GTK3)
message(STATUS "wxWidgets ${WX_VERSION} from ${QV_WX_CONFIG}")
