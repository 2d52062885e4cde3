# cpack in the build folder makes krellum_<version>_<arch>.deb; apt brings what it needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krellum)
set(CPACK_PACKAGE_VENDOR "The Krellum developers")
set(CPACK_PACKAGE_CONTACT "The Krellum developers <krellum@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade game: click the falling asteroid and planet")
set(CPACK_PACKAGE_DESCRIPTION "An asteroid and a planet fall toward the ground line; click them \
to send them back. Five that land end the game; the score is the seconds lasted plus two for \
each hit.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The layout's fonts are drawn with their metric-compatible Liberation substitutes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-liberation, fontconfig")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
