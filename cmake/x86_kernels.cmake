# The kernels for x86-64 processors with AVX2 and with AVX-512: each file is
# compiled for its instruction set and run only where the processor has it,
# and the file that chooses between the paths learns that they are there. A
# 32-bit build keeps to the portable kernels, and so does a build with
# ZOVIK_X86_KERNELS off (the portable path in whole programs, as the
# environment's ZOVIK_SIMD=portable gives it at run time).
option(ZOVIK_X86_KERNELS "Build the AVX2 and AVX-512 kernels on x86-64" ON)

function(zovik_add_x86_kernels target avx2_source avx512_source chooser_source)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT ZOVIK_M32 AND ZOVIK_X86_KERNELS)
    target_sources(${target} PRIVATE ${avx2_source} ${avx512_source})
    set_source_files_properties(${avx2_source} PROPERTIES COMPILE_OPTIONS "-mavx2")
    set_source_files_properties(${avx512_source}
      PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mprefer-vector-width=512")
    set_source_files_properties(${chooser_source} PROPERTIES COMPILE_DEFINITIONS ZOVIK_X86_KERNELS)
  endif()
endfunction()
