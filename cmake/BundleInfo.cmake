# Info.json: what the programs know about their build (Platform::BundleInfo reads it beside the running
# executable). Every program is built into the top of the build tree, so one file serves them all.
if(TOLVI_DISTRIBUTION_BUILD)
  set(TOLVI_INFO_DISTRIBUTION true)
else()
  set(TOLVI_INFO_DISTRIBUTION false)
endif()
if(TOLVI_RESOURCE_BASELINE)
  set(TOLVI_INFO_RESOURCE_BASELINE true)
else()
  set(TOLVI_INFO_RESOURCE_BASELINE false)
endif()
if(NOT TOLVI_BUNDLE_VERSION MATCHES "^[0-9]+$")
  message(FATAL_ERROR "TOLVI_BUNDLE_VERSION must be a whole number, not \"${TOLVI_BUNDLE_VERSION}\"")
endif()
set(TOLVI_INFO_IDENTIFIER "app.tolvi.mac")
configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.json.in" "${PROJECT_BINARY_DIR}/Info.json" @ONLY)
# The icon-review tool is the same program under another identifier: a hard link of Tolvi in
# IconReview, beside its own Info.json.
set(TOLVI_INFO_IDENTIFIER "app.tolvi.icon-review")
configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.json.in" "${PROJECT_BINARY_DIR}/IconReview/Info.json" @ONLY)
unset(TOLVI_INFO_IDENTIFIER)
