# Run by `cmake --install`: puts the whisper.cpp libraries that the speech
# module needs (whisper, parakeet, ggml and the libraries they need in turn)
# beside the installed module, with their version links, and makes each look
# for the others only beside itself.
#
# Set before: TOVRIN_SPEECH_MODULE (the built module), TOVRIN_WHISPER_DIR (the
# folder of whisper.cpp's libraries), TOVRIN_MODULE_FOLDER (the installed
# module's folder, relative to the prefix or absolute).

if(IS_ABSOLUTE "${TOVRIN_MODULE_FOLDER}")
  set(_destination "${TOVRIN_MODULE_FOLDER}")
else()
  set(_destination "${CMAKE_INSTALL_PREFIX}/${TOVRIN_MODULE_FOLDER}")
endif()

file(GET_RUNTIME_DEPENDENCIES
     LIBRARIES "${TOVRIN_SPEECH_MODULE}"
     DIRECTORIES "${TOVRIN_WHISPER_DIR}"
     RESOLVED_DEPENDENCIES_VAR _resolved
     UNRESOLVED_DEPENDENCIES_VAR _unresolved)

set(_bundled "")
foreach(_library IN LISTS _resolved)
  get_filename_component(_dir "${_library}" DIRECTORY)
  file(REAL_PATH "${_dir}" _dir)
  if(_dir STREQUAL TOVRIN_WHISPER_DIR)
    list(APPEND _bundled "${_library}")
  endif()
endforeach()
if(NOT _bundled)
  message(FATAL_ERROR "Tovrin: the speech module needs none of the libraries in ${TOVRIN_WHISPER_DIR}")
endif()

foreach(_library IN LISTS _bundled)
  # The name the module asks for, a link to the versioned file.
  file(INSTALL DESTINATION "${_destination}" TYPE SHARED_LIBRARY FOLLOW_SYMLINK_CHAIN FILES "${_library}")
  file(REAL_PATH "${_library}" _file)
  get_filename_component(_name "${_file}" NAME)
  file(RPATH_SET FILE "$ENV{DESTDIR}${_destination}/${_name}" NEW_RPATH "$ORIGIN")
endforeach()
