# What `cmake --install` puts where, and the packages CPack makes of it:
# - Windows: a zip that runs where it is unpacked: the two programs, Qt's DLLs and the plugins
#   they load, Qt's German texts and the MinGW runtime, all in one folder
#   (build-windows/dist/trelvane-<version>-windows-x64.zip).
# - Linux: a Debian package with the two programs, their manual pages, a desktop entry and the
#   spanner icon; Qt comes from the distribution through the package's dependencies
#   (build/dist/trelvane_<version>-1_amd64.deb).
# The programs themselves are installed beside their targets (app/, cli/). Every binary is
# stripped when installing with --strip, and in every package.

if(WIN32)
    # Qt's libraries, the platform and style plugins the window needs, from Qt's own targets.
    # (Qt's deployment script calls windeployqt, which a Qt built on Linux for Windows lacks, and
    # would also ship libraries and plugins the program never loads.)
    set(qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets)
    set(qt_plugins platforms Qt6::QWindowsIntegrationPlugin styles Qt6::QWindowsVistaStylePlugin)
    install(IMPORTED_RUNTIME_ARTIFACTS ${qt_libraries} RUNTIME DESTINATION .)
    set(installed_runtime)
    foreach(library IN LISTS qt_libraries)
        list(APPEND installed_runtime "$<TARGET_FILE_NAME:${library}>")
    endforeach()
    while(qt_plugins)
        list(POP_FRONT qt_plugins folder plugin)
        install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} LIBRARY DESTINATION ${folder})
        list(APPEND installed_runtime "${folder}/$<TARGET_FILE_NAME:${plugin}>")
    endwhile()

    # The MinGW runtime that Qt's DLLs link (a program built with MSVC needs none of it).
    if(MINGW)
        foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
                message(FATAL_ERROR "The MinGW runtime's ${dll} is not where the compiler looks.")
            endif()
            install(FILES ${path} DESTINATION .)
            list(APPEND installed_runtime ${dll})
        endforeach()
    endif()

    # Qt's German texts (file dialog, standard buttons), loaded from "translations" beside the
    # program. A Qt built on Linux for Windows has none of its own: the .qm files are the same on
    # every system, so the build machine's Qt gives them.
    if(CMAKE_CROSSCOMPILING)
        set(qt_translations /usr/share/qt6/translations)
    else()
        set(qt_translations "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
    endif()
    set(TRELVANE_QT_TRANSLATIONS ${qt_translations} CACHE PATH "Folder of Qt's qtbase_de.qm")
    install(FILES ${TRELVANE_QT_TRANSLATIONS}/qtbase_de.qm DESTINATION translations)

    # install(TARGETS) strips the programs; the DLLs are files to CMake, stripped here. The
    # MinGW runtime's debug sections are most of its size (libstdc++: 23.7 MB, 2 MB stripped).
    if(CMAKE_STRIP)
        foreach(file IN LISTS installed_runtime)
            install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\"
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
            endif()")
        endforeach()
    endif()
else()
    # The desktop menu's entry and its icon in every size drawn that the icon theme knows.
    install(FILES ${PROJECT_SOURCE_DIR}/app/trelvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 24 32 48 64)
        install(FILES ${PROJECT_SOURCE_DIR}/app/images/spanner-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME trelvane.png)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME trelvane)
set(CPACK_PACKAGE_VENDOR "${TRELVANE_MAKER}")
set(CPACK_PACKAGE_CONTACT "${TRELVANE_MAKER} <${TRELVANE_MAKER_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
# CPack works in the build folder, and the packages go to its dist/: nothing is written into the
# sources.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    # The zip unpacks into one folder of that name.
    set(CPACK_PACKAGE_FILE_NAME trelvane-${PROJECT_VERSION}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # The installer (cpack -G NSIS: dist/trelvane-<version>-windows-x64-setup.exe), from the same
    # install rules, with the project's own script (cmake/nsis/NSIS.template.in): per user, into
    # %LOCALAPPDATA%\Programs\FS2020 Trelvane, with the Start-menu shortcuts. A 64-bit installer
    # (Wine here runs 64-bit programs only) that asks for no administrator rights.
    set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
    set(CPACK_NSIS_PACKAGE_NAME "FS2020 ${TRELVANE_PRODUCT_NAME}")
    set(CPACK_NSIS_DISPLAY_NAME "${CPACK_NSIS_PACKAGE_NAME}")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CPACK_NSIS_PACKAGE_NAME}")
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${CPACK_NSIS_PACKAGE_NAME}")
    set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
    set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
    set(CPACK_NSIS_DEFINES "Target amd64-unicode\nRequestExecutionLevel user")
    set(CPACK_TRELVANE_ICON ${PROJECT_SOURCE_DIR}/app/images/spanner.ico)
    set(CPACK_TRELVANE_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/nsis/generator-options.cmake)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # trelvane_<version>-<release>_<architecture>.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # Below the summary line, lines of at most 80 characters:
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "Edits exe.xml or dll.xml, the lists of programs and libraries the simulator\n"
        "starts, in a Wine or Proton prefix: a window (trelvane) and a console program\n"
        "(trelvane-cli).")
    string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
    # The libraries the programs link (Qt, the C++ runtime) as dpkg-shlibdeps finds them; beside
    # them Qt's platform plugins, which no program links but every window needs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    # Qt's own German texts (file dialog, standard buttons).
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

    # The first package of this version.
    set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    # What Debian asks of every package in /usr/share/doc/<package>, and a manual page for each
    # program; compressed without a name or a time, so that the package depends on its sources
    # only (SOURCE_DATE_EPOCH, when set, dates the changelog). The lintian override says why a
    # tag about Debian's archive does not apply.
    string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(debian_files ${CMAKE_BINARY_DIR}/debian)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${debian_files}/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_files}/changelog @ONLY)
    set(compressed)
    foreach(source ${debian_files}/changelog ${PROJECT_SOURCE_DIR}/app/trelvane.1
            ${PROJECT_SOURCE_DIR}/cli/trelvane-cli.1)
        get_filename_component(name ${source} NAME)
        set(output ${debian_files}/${name}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${output}
            DEPENDS ${source} VERBATIM)
        list(APPEND compressed ${output})
    endforeach()
    add_custom_target(debian_files ALL DEPENDS ${compressed})
    set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/trelvane)
    install(FILES ${debian_files}/copyright DESTINATION ${doc_folder})
    install(FILES ${debian_files}/changelog.gz DESTINATION ${doc_folder}
        RENAME changelog.Debian.gz)
    install(FILES ${debian_files}/trelvane.1.gz ${debian_files}/trelvane-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME trelvane)
endif()
include(CPack)
