# The Windows build's toolchain: the MinGW-w64 cross compiler (mingw-w64.cmake) with the Qt for
# Windows that scripts/build-qt-windows.sh builds into its cache. TRELVANE_QT_WINDOWS names
# another Qt for Windows.
if(DEFINED ENV{TRELVANE_QT_WINDOWS})
    set(qt_windows $ENV{TRELVANE_QT_WINDOWS})
elseif(DEFINED ENV{TRELVANE_CACHE})
    set(qt_windows $ENV{TRELVANE_CACHE}/qt-6.4.2-mingw-w64)
else()
    set(qt_windows $ENV{HOME}/.cache/trelvane/qt-6.4.2-mingw-w64)
endif()
if(NOT EXISTS ${qt_windows}/lib/cmake/Qt6/qt.toolchain.cmake)
    message(FATAL_ERROR "No Qt for Windows in ${qt_windows}: run scripts/build-qt-windows.sh.")
endif()
set(QT_CHAINLOAD_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
include(${qt_windows}/lib/cmake/Qt6/qt.toolchain.cmake)
