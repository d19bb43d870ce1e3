# tarnwell_own_cxx_runtime(TARGET): TARGET carries the C++ runtime it uses (libstdc++ and
# libgcc linked in) instead of loading libstdc++.so at start. For tarnwellctl and the real card
# library, which a script starts once an access: resolving libstdc++.so's symbols is most of what
# the loader does before main (1.6 of 1.8 million instructions of `tarnwellctl --version`). The
# card library exports only its C functions (its version script), so its copy stays its own in
# any program that loads it. Sanitizer and fuzzing builds keep the shared runtime their
# instrumentation expects.
function(tarnwell_own_cxx_runtime target)
    if(NOT TARNWELL_SANITIZE AND NOT TARNWELL_FUZZ)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
