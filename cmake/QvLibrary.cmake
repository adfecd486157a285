# The wizard's libraries, one per folder of src/, each declared once with
# qv_library: what it is for, the libraries it uses, and the core's headers
# through which it calls back to the core that owns it (the model, for a
# worker; the controller, for the window). The function links what the
# library uses and records it; qv_write_include_rules writes the record for
# the include check (tests/structure/check_includes.py), so the rules that
# the check applies are the links that the build makes.
#
#   qv_library(FOLDER PURPOSE text [USES folder...] [CALLS_BACK core/header.h...]
#              [SHARES folder/header.h...] SOURCES file...)
#
# SHARES names the library's headers that every library may include: the
# words they all speak (enumerations, small value types). A CALLS_BACK
# header is included by .cpp files only; headers name its class by forward
# declaration.
#
# A call back is not a link of the library: the program that runs a worker
# or the window owns it through the core and links the whole wizard with
# qv_link_wizard. A program that links a worker's library alone and uses a
# part of it that calls back fails to link; one that uses only its plain
# parts (a meter, a parser) links that library alone and is not relinked
# when the rest of the wizard changes.

function(qv_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PURPOSE" "USES;CALLS_BACK;SHARES;SOURCES")
  if(NOT arg_PURPOSE OR NOT arg_SOURCES)
    message(FATAL_ERROR "qv_library(${folder}) needs PURPOSE and SOURCES")
  endif()
  add_library(qv_${folder} STATIC ${arg_SOURCES})
  target_link_libraries(qv_${folder} PUBLIC qv_base)
  foreach(used IN LISTS arg_USES)
    target_link_libraries(qv_${folder} PUBLIC qv_${used})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${folder})
  set_property(GLOBAL PROPERTY QV_USES_${folder} "${arg_USES}")
  set_property(GLOBAL PROPERTY QV_CALLS_BACK_${folder} "${arg_CALLS_BACK}")
  set_property(GLOBAL APPEND PROPERTY QV_SHARED ${arg_SHARES})
endfunction()

# Links `target`, a program that runs the wizard's workers or its window,
# with the whole wizard. Its own link line states the loop that the calls
# back make: the core, the libraries it owns, and the core again; CMake keeps
# a program's own line as written and follows it with each library's
# dependencies, so a call may cross the loop from either side.
function(qv_link_wizard target)
  get_property(owned GLOBAL PROPERTY QV_USES_core)
  target_link_libraries(${target} PRIVATE qv_core)
  foreach(library IN LISTS owned)
    target_link_libraries(${target} PRIVATE qv_${library})
  endforeach()
  target_link_libraries(${target} PRIVATE qv_core)
endfunction()

# A JSON list of the words of `items`.
function(qv_json_list out)
  set(text "")
  foreach(item IN LISTS ARGN)
    if(text)
      string(APPEND text ", ")
    endif()
    string(APPEND text "\"${item}\"")
  endforeach()
  set(${out} "[${text}]" PARENT_SCOPE)
endfunction()

# Writes the libraries' record to `file`: for each library what it uses and
# calls back through, and the shared headers; `generated` names the build's
# generated headers, which every library may include.
function(qv_write_include_rules file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "GENERATED")
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  get_property(shared GLOBAL PROPERTY QV_SHARED)
  set(entries "")
  foreach(folder IN LISTS libraries)
    get_property(uses GLOBAL PROPERTY QV_USES_${folder})
    get_property(calls_back GLOBAL PROPERTY QV_CALLS_BACK_${folder})
    qv_json_list(uses_json ${uses})
    qv_json_list(calls_back_json ${calls_back})
    if(entries)
      string(APPEND entries ",\n")
    endif()
    string(APPEND entries "    \"${folder}\": {\"uses\": ${uses_json}, \"calls_back\": ${calls_back_json}}")
  endforeach()
  qv_json_list(shared_json ${shared})
  qv_json_list(generated_json ${arg_GENERATED})
  file(WRITE "${file}" "{\n  \"libraries\": {\n${entries}\n  },\n  \"shared\": ${shared_json},\n  \"generated\": ${generated_json}\n}\n")
endfunction()
