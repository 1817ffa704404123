# The independent library the benchmarks measure against (OpenCV's core and
# image processing, from Debian's libopencv-dev), when installed: defines
# QV_BENCH_OPENCV for the benchmark. Benchmarks only; the product and the
# tests never need it.
function(qv_bench_reference_library target)
  find_path(QV_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
  find_library(QV_OPENCV_IMGPROC opencv_imgproc)
  find_library(QV_OPENCV_CORE opencv_core)
  if(QV_OPENCV_INCLUDE AND QV_OPENCV_IMGPROC AND QV_OPENCV_CORE)
    target_include_directories(${target} PRIVATE ${QV_OPENCV_INCLUDE})
    target_link_libraries(${target} PRIVATE ${QV_OPENCV_IMGPROC} ${QV_OPENCV_CORE})
    target_compile_definitions(${target} PRIVATE QV_BENCH_OPENCV)
  endif()
endfunction()
