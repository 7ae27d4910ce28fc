# Where whisper.cpp's libraries are, and whether the system's loader finds them
# without help.

# The folder of the whisper library (the imported target `whisper`), from its
# location for any configuration it was installed with.
function(tovrin_whisper_library_dir out)
  get_target_property(_location whisper IMPORTED_LOCATION)
  if(NOT _location)
    get_target_property(_configurations whisper IMPORTED_CONFIGURATIONS)
    foreach(_configuration IN LISTS _configurations)
      get_target_property(_location whisper IMPORTED_LOCATION_${_configuration})
      if(_location)
        break()
      endif()
    endforeach()
  endif()
  if(NOT _location)
    message(FATAL_ERROR "Tovrin: can't tell where the whisper library is")
  endif()
  get_filename_component(_dir "${_location}" DIRECTORY)
  file(REAL_PATH "${_dir}" _dir)
  set(${out} "${_dir}" PARENT_SCOPE)
endfunction()

# Whether `dir` is one of the folders the toolchain and the loader search by default.
function(tovrin_is_system_library_dir dir out)
  set(_found OFF)
  foreach(_system IN LISTS CMAKE_C_IMPLICIT_LINK_DIRECTORIES CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES
                           CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES)
    if(EXISTS "${_system}")
      file(REAL_PATH "${_system}" _system)
      if(_system STREQUAL dir)
        set(_found ON)
      endif()
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()
