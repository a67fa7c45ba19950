# Service files for the tests' private session buses, which read none of the machine's
# (platform/desktop/testing/session_bus_configuration.hpp).

# ct_accessibility_bus_service_directory(<variable>): a folder holding the accessibility bus launcher's
# service file as at-spi2-core installs it, for a test whose session bus starts the launcher on demand as a
# desktop's does. Also the build path ACCESSIBILITY_BUS_SERVICE_DIRECTORY.
function(ct_accessibility_bus_service_directory variable)
  set(directory "${PROJECT_BINARY_DIR}/session_services/accessibility_bus")
  file(CONFIGURE OUTPUT "${directory}/org.a11y.Bus.service"
       CONTENT "[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/libexec/at-spi-bus-launcher\n")
  ct_build_paths(ACCESSIBILITY_BUS_SERVICE_DIRECTORY=${directory})
  set(${variable} "${directory}" PARENT_SCOPE)
endfunction()
