# The Windows programs' resources: the icon, version information (FileVersion,
# ProductName 公里网坐标换算, CompanyName) and a manifest: asInvoker, long-path aware, and
# per-monitor DPI-aware for the window.
# gkconvert_windows_resources(TARGET DESCRIPTION window|console)
set(GKCONVERT_PUBLISHER "gkconvert 开发组" CACHE STRING "The publisher the Windows programs and installer name")
function(gkconvert_windows_resources target description kind)
    if(NOT WIN32)
        return()
    endif()
    set(GKCONVERT_NAME ${target})
    set(GKCONVERT_DESCRIPTION ${description})
    set(GKCONVERT_ICON ${GKCONVERT_SOURCE_DIR}/data/icons/gkconvert.ico)
    set(GKCONVERT_MANIFEST ${GKCONVERT_SOURCE_DIR}/cmake/windows/${kind}.manifest)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${GKCONVERT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
