# The warnings every source of this project is built with, C and C++ alike, as one interface
# target that each of the project's own targets links (third-party code, GoogleTest built from
# source for the cross build, keeps its own). RVK_WERROR makes them errors; CI builds with it.
option(RVK_WERROR "Treat the project's warnings as errors" OFF)

add_library(rvkwarnings INTERFACE)
# Beyond -Wall -Wextra: a name that hides another, a conversion that can change a value or its
# sign (byte offsets and lengths are 64-bit, the file's length record 32), a C-style cast, a
# class with virtual functions that can be deleted through its base without its destructor, and
# anything ISO C or C++ does not allow.
target_compile_options(rvkwarnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor> $<$<BOOL:${RVK_WERROR}>:-Werror>)
# C has implicit declarations; a call without its header must not pass.
target_compile_options(rvkwarnings INTERFACE $<$<COMPILE_LANGUAGE:C>:-Werror=implicit-function-declaration>)
# GCC 12 warns of overlapping copies inside std::string's operator+ at -O3 where there are none
# (GCC bug 105651, mended in 13); the warning says nothing about this project's code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(rvkwarnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
