// Preloaded into the application (LD_PRELOAD, inherited by its web process)
// by bench/live_road.mjs: writes one line to $MF_DECODE_LOG for each JPEG
// decode that starts and for each that reaches its last row at full size
// (at least 12 megapixels out), with the wall-clock time, so that decodes can
// be counted against the photos shown. Scaled decodes (thumbnails) are left out.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <jpeglib.h>

enum { MIN_PIXELS = 12000000 };

static void note(const char *what, j_decompress_ptr cinfo) {
  const char *file = getenv("MF_DECODE_LOG");
  if (!file) return;
  if ((unsigned long)cinfo->output_width * cinfo->output_height < MIN_PIXELS) return;
  struct timeval now;
  gettimeofday(&now, NULL);
  char line[128];
  int n = snprintf(line, sizeof line, "%s %.1f %d %ux%u\n", what, now.tv_sec * 1e3 + now.tv_usec / 1e3, (int)getpid(),
                   cinfo->output_width, cinfo->output_height);
  int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write with O_APPEND: lines of several threads and processes do not mix.
  if (write(fd, line, (size_t)n) < 0) {
  }
  close(fd);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
  static boolean (*real)(j_decompress_ptr);
  if (!real) real = (boolean(*)(j_decompress_ptr))dlsym(RTLD_NEXT, "jpeg_start_decompress");
  boolean done = real(cinfo);
  if (done) note("start", cinfo);
  return done;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION max) {
  static JDIMENSION (*real)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
  if (!real) real = (JDIMENSION(*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION))dlsym(RTLD_NEXT, "jpeg_read_scanlines");
  JDIMENSION n = real(cinfo, rows, max);
  if (n > 0 && cinfo->output_scanline == cinfo->output_height) note("full", cinfo);
  return n;
}
