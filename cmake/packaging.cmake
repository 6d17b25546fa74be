# Desktop integration, manuals, shell completion and the Debian package.
# The desktop entry, the launcher and the scalable icon are installed with the
# program; this file adds what a distribution package carries beside them.
# `scripts/package.sh` (or the `package` target) makes build/package/tonvara_*.deb.

set(TONVARA_APP_ID io.github.tonvara.Tonvara)
# The package installs under /usr; the manuals name the paths it installs.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(TONVARA_PACKAGE_PROGRAM_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${TONVARA_PROGRAM_DIR})
set(packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(packaging_files "")

# The software-centre entry (AppStream metainfo), with the version filled in.
configure_file(${packaging_src}/${TONVARA_APP_ID}.metainfo.xml.in
               ${packaging_out}/${TONVARA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${TONVARA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Bitmap icons for the menus and docks that do not draw the SVG, rendered
# from it at the hicolor theme's usual sizes.
set(icon_svg ${PROJECT_SOURCE_DIR}/data/desktop/tonvara.svg)
find_program(TONVARA_RSVG_CONVERT rsvg-convert)
if(TONVARA_RSVG_CONVERT)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${packaging_out}/icons/${size}x${size}/${TONVARA_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
      COMMAND ${TONVARA_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND packaging_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): the PNG icons are left out")
endif()

# Manual pages, with the version and paths filled in, installed compressed.
foreach(page tonvara.1 tonvara-cli.1)
  configure_file(${packaging_src}/man/${page} ${packaging_out}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${packaging_out}/man/${page}.gz
    COMMAND gzip -9 --no-name --force --keep ${packaging_out}/man/${page}
    DEPENDS ${packaging_out}/man/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND packaging_files ${packaging_out}/man/${page}.gz)
  install(FILES ${packaging_out}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(tonvara_packaging_files ALL DEPENDS ${packaging_files})

# Shell completion for tonvara-cli, where bash-completion and zsh look.
install(FILES ${packaging_src}/completion/tonvara-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tonvara-cli)
install(FILES ${packaging_src}/completion/_tonvara-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The skin and the help show the version of project().
add_test(NAME packaging_version_texts
         COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/version_texts.sh ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})

# The manuals and completions follow the options of tonvara-cli --help.
if(TARGET tonvara-cli)
  add_test(NAME packaging_docs_follow_the_command_line
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/docs_follow_cli.sh
                   $<TARGET_FILE:tonvara-cli> ${packaging_src} ${packaging_out}/man)
endif()

# The Debian package. Every shared library the programs link becomes a
# dependency through dpkg-shlibdeps; nothing is bundled. The packages named
# here are loaded at run time and so invisible to it: the Qt platform plugins
# (without them the window cannot open), Qt's Chinese texts and a Chinese font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tonvara developers")
set(CPACK_PACKAGE_CONTACT "The Tonvara developers <support@tonvara.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch audio converter with a Simplified Chinese interface")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tonvara converts lists of audio files and whole music folders between
MP3, WAV, WMA, OGG, VOX, FLAC, Opus and AAC (M4A), and reads RM, APE and
WavPack, with every encoder option of each format, fades, level- and
loudness-normalized copies, ReplayGain tags and tags carried into the new
files. Existing files
are never overwritten and sources never changed.
.
The package holds the window program (tonvara) and the command line
program (tonvara-cli) that runs the same conversions from scripts on every
processor core.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tonvara.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
