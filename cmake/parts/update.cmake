# The updater fetches over HTTPS with libcurl and checks package signatures with libsodium.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VARDUNA_UPDATE_DEPS REQUIRED IMPORTED_TARGET libcurl libsodium)
target_link_libraries(varduna_core PUBLIC PkgConfig::VARDUNA_UPDATE_DEPS)
