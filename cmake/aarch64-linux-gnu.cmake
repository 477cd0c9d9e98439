# Cross build for 64-bit Arm Linux on a Debian host: the cross compilers of
# crossbuild-essential-arm64, the libraries of the :arm64 -dev packages (multiarch, under
# /usr/lib/aarch64-linux-gnu) and the test programs run under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config reads the arm64 .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# ctest (and the discovery of the GoogleTest cases) runs each test program through qemu. The arm64
# loader and libraries are the multiarch ones (libc6:arm64 and the rest, /lib/ld-linux-aarch64.so.1),
# so qemu needs no -L.
find_program(VANTOREL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VANTOREL_QEMU_AARCH64}")
