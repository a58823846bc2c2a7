# Settings shared by the projects of Windows test programs (abi/, consumer/):
# warnings (errors with MORVANT_WERROR) and the GCC runtime linked in, so a
# program needs no MinGW DLL beside it.
add_compile_options(-Wall -Wextra)
option(MORVANT_WERROR "Treat compiler warnings as errors" OFF)
if(MORVANT_WERROR)
  add_compile_options(-Werror)
endif()
link_libraries(-static-libgcc)
