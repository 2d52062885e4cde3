# What is installed, where a desktop finds it, and the Debian package made of it.
include(GNUInstallDirs)

# A game's program lives in the games folder (/usr/games for the package, /usr/local/games for
# a plain install), which Debian puts on every user's PATH; the desktop entry runs `krellum`.
set(KRELLUM_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix that the program is installed into")
install(TARGETS krellum RUNTIME DESTINATION ${KRELLUM_INSTALL_GAMESDIR})
# The compilers' version notes are of no use in the installed program.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KRELLUM_INSTALL_GAMESDIR}/krellum COMMAND_ERROR_IS_FATAL ANY)")
install(FILES res/${KRELLUM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The software-centre listing. Its screenshot is the README's picture, with the size read from
# the picture itself.
file(READ ${PROJECT_SOURCE_DIR}/docs/playing.png png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${png_size} 0 8 width)
string(SUBSTRING ${png_size} 8 8 height)
math(EXPR KRELLUM_SCREENSHOT_WIDTH "0x${width}")
math(EXPR KRELLUM_SCREENSHOT_HEIGHT "0x${height}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/playing.png)
configure_file(res/${KRELLUM_APP_ID}.metainfo.xml.in ${KRELLUM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${KRELLUM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop's icons: the globe as drawn in res/, and every size of the icon theme rendered
# from it at build time.
find_program(KRELLUM_RSVG_CONVERT rsvg-convert REQUIRED)
set(KRELLUM_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_source ${PROJECT_SOURCE_DIR}/res/${KRELLUM_APP_ID}.svg)
set(icon_files)
foreach(size ${KRELLUM_ICON_SIZES})
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${KRELLUM_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${KRELLUM_RSVG_CONVERT} --width=${size} --height=${size} --format=png
                --output=${png} ${icon_source}
        DEPENDS ${icon_source}
        COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES res/${KRELLUM_APP_ID}-symbolic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)

# The manual page and the package's change log, compressed as Debian ships them (-n: no name
# or time stamp in the file, so the same sources give the same bytes).
find_program(KRELLUM_GZIP gzip REQUIRED)
configure_file(res/krellum.6.in krellum.6 @ONLY)
execute_process(COMMAND date -u -R -d "${KRELLUM_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE KRELLUM_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(res/changelog.Debian.in changelog.Debian @ONLY)
foreach(name krellum.6 changelog.Debian)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
        COMMAND ${KRELLUM_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/${name} > ${PROJECT_BINARY_DIR}/${name}.gz
        DEPENDS ${PROJECT_BINARY_DIR}/${name}
        COMMENT "Compressing ${name}")
endforeach()
add_custom_target(desktop_files ALL DEPENDS ${icon_files} ${PROJECT_BINARY_DIR}/krellum.6.gz
                                            ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/krellum.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz res/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES res/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME krellum)

# cpack in the build folder makes krellum_<version>-<release>_<arch>.deb; apt brings what it
# needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krellum)
set(CPACK_PACKAGE_VENDOR "The Krellum developers")
set(CPACK_PACKAGE_CONTACT "The Krellum developers <krellum@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade game: click the falling asteroid and planet")
# The long description below the summary, in lines of at most 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An asteroid and a planet fall down the play field toward the Earth's
surface; click one to send it back to the top. Every object that lands is a
fault, and five faults end the game. Each hit and each fault makes that
object faster. The score is the seconds lasted plus two for each hit.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KRELLUM_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision of this upstream version: the package carries its own Debian change log.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The layout's fonts are drawn with their metric-compatible Liberation substitutes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-liberation, fontconfig")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
