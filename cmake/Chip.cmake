# The bridge chip's identity for the files made from templates, read from
# the header that the program and the card libraries take it from:
#   TARNWELL_CHIP_VENDOR_ID, TARNWELL_CHIP_DEVICE_ID  as sysfs shows them, 0x10b5
#   TARNWELL_CHIP_REGION                              the register region, 3
set(chip_header "${PROJECT_SOURCE_DIR}/interface/chip.h")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${chip_header}")
file(READ "${chip_header}" chip_text)

function(tarnwell_chip_value constant variable)
    if(NOT chip_text MATCHES "int32_t ${constant} = (0x[0-9A-Fa-f]+|[0-9]+);")
        message(FATAL_ERROR "${chip_header} defines no ${constant}")
    endif()
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

tarnwell_chip_value(kPlxVendorId vendor)
tarnwell_chip_value(kPlx9052DeviceId device)
tarnwell_chip_value(kRegisterRegion TARNWELL_CHIP_REGION)
string(TOLOWER "${vendor}" TARNWELL_CHIP_VENDOR_ID)
string(TOLOWER "${device}" TARNWELL_CHIP_DEVICE_ID)
