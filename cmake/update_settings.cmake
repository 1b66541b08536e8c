# The updater's build settings: where releases come from and the key that signs them. They are compiled
# into one generated header (cmake/update_settings.h.in) read only by src/update/update_settings.cpp.
set(VELMORA_UPDATE_MANIFEST_URL "https://github.com/velmora/velmora/releases/latest/download/latest.json"
    CACHE STRING "Release manifest address")
set(VELMORA_UPDATE_CODE_HOST_ROOT "https://github.com/" CACHE STRING
    "The code host's https root (trailing slash): addresses below it are also tried through the mirrors")
set(VELMORA_UPDATE_MIRROR_1 "https://mirror.velmora.app/" CACHE STRING "First download mirror prefix")
set(VELMORA_UPDATE_MIRROR_2 "https://cn.mirror.velmora.app/" CACHE STRING "Second download mirror prefix")
set(VELMORA_UPDATE_MIRROR_3 "https://hk.mirror.velmora.app/" CACHE STRING "Third download mirror prefix")
set(VELMORA_UPDATE_PUBLIC_KEY "64761bcb725af1ea1866e34fbcec76e2751af6f703f2f920f505a3240bc8b4ba" CACHE STRING
    "Ed25519 public key of release manifests, 64 hexadecimal digits")
set(VELMORA_UPDATE_SIGNING_TAG "velmora-update-v1" CACHE STRING
    "The 17 ASCII characters that begin every signed manifest message")

# Checked here so a typo fails the configure step instead of every update check.
if(NOT VELMORA_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "VELMORA_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
endif()
string(LENGTH "${VELMORA_UPDATE_PUBLIC_KEY}" _vu_key_length)
string(LENGTH "${VELMORA_UPDATE_SIGNING_TAG}" _vu_tag_length)
if(NOT _vu_key_length EQUAL 64)
  message(FATAL_ERROR "VELMORA_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
endif()
if(NOT _vu_tag_length EQUAL 17 OR NOT VELMORA_UPDATE_SIGNING_TAG MATCHES "^[ -~]+$"
   OR VELMORA_UPDATE_SIGNING_TAG MATCHES "[\"\\\\]")
  message(FATAL_ERROR "VELMORA_UPDATE_SIGNING_TAG must be 17 printable ASCII characters, no quote or backslash")
endif()
foreach(_vu_var MANIFEST_URL CODE_HOST_ROOT MIRROR_1 MIRROR_2 MIRROR_3)
  if(NOT VELMORA_UPDATE_${_vu_var} MATCHES "^https://[^\"\\\\ ]+$")
    message(FATAL_ERROR "VELMORA_UPDATE_${_vu_var} must be an https address without quotes or spaces")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/update_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/update/build_settings.h @ONLY)
add_library(velmora_update_settings STATIC ${PROJECT_SOURCE_DIR}/src/update/update_settings.cpp)
target_include_directories(velmora_update_settings PRIVATE ${CMAKE_BINARY_DIR}/generated
                                                           ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_update_settings PRIVATE velmora_warnings)
