# Build-time defaults of the update check's servers and the download page host (see
# Source/update/UpdateServers.h for the run-time overrides).
set(ZORO_VENDOR_HOST "vazazoru.audio" CACHE STRING
    "Vendor web site host: the HTTPS update servers (with and without www.) and the download page")
set(ZORO_UPDATE_DEV_HOST "localhost" CACHE STRING
    "Host of the development update server, asked over plain HTTP on port 3000")

# A shipped build does not ask a plain-HTTP port on the user's machine: any local program could answer there.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel|RelWithDebInfo)$")
    set(zoro_ask_dev_server_default OFF)
else()
    set(zoro_ask_dev_server_default ON)
endif()
option(ZORO_UPDATE_ASK_DEV_SERVER "Ask the development update server after the vendor's"
    ${zoro_ask_dev_server_default})

foreach(host IN ITEMS ZORO_VENDOR_HOST ZORO_UPDATE_DEV_HOST)
    if(NOT ${host} MATCHES "^[A-Za-z0-9][A-Za-z0-9.-]*(:[0-9]+)?$")
        message(FATAL_ERROR "${host} must be a host name with an optional :port, not '${${host}}'")
    endif()
endforeach()

if(ZORO_UPDATE_ASK_DEV_SERVER)
    set(zoro_ask_dev_server 1)
else()
    set(zoro_ask_dev_server 0)
endif()

target_compile_definitions(ZororevaVevu
    PRIVATE
        ZORO_VENDOR_HOST="${ZORO_VENDOR_HOST}"
        ZORO_UPDATE_DEV_HOST="${ZORO_UPDATE_DEV_HOST}"
        ZORO_UPDATE_ASK_DEV_SERVER=${zoro_ask_dev_server})
