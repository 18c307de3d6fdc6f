/* A trace file that Initialize cannot open: the failure keeps the status it
   has always had, and its text names the file and says why. */
#define _XOPEN_SOURCE 700

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c_test_support.h"

/* A writable array, because mkdtemp replaces the XXXXXX in place. The functions below all use the
   folder it names. */
static char folder[] = "/tmp/vq_trace_refusal.XXXXXX";

/* Opens a simulated session that traces to folder/name. The expected texts show ".xml" appended,
   so "shared" traces to shared.xml. */
static ViStatus init_tracing(const char* name, ViSession* vi) {
  char options[1024];
  snprintf(options, sizeof options, "Simulate=true, DriverSetup=Trace=true, TraceName=%s/%s", folder, name);
  return vqQuobel_InitWithOptions("TCPIP::192.168.1.50::5025::SOCKET", VI_FALSE, VI_FALSE, options, vi);
}

static void place(const char* name, char* path, size_t size) { snprintf(path, size, "%s/%s", folder, name); }

/* Creates the refused names: a plain file, a symbolic link to it, a second hard link to it, and a
   folder with mode 0555 that cannot be written. */
static void make_refused_names(void) {
  char victim[256], path[256];
  FILE* file;
  place("victim.txt", victim, sizeof victim);
  file = fopen(victim, "w");
  CT_CHECK(file != NULL);
  if (file) fclose(file);
  place("linked.xml", path, sizeof path);
  CT_CHECK(symlink(victim, path) == 0);
  place("hardlinked.xml", path, sizeof path);
  CT_CHECK(link(victim, path) == 0);
  place("locked", path, sizeof path);
  CT_CHECK(mkdir(path, 0555) == 0);
}

/* shared.xml is the trace that the holder session writes. The folder itself can be removed only
   after its entries are gone. */
static void remove_refused_names(void) {
  static const char* const files[] = {"shared.xml", "linked.xml", "hardlinked.xml", "victim.txt"};
  char path[256];
  size_t i;
  for (i = 0; i < sizeof files / sizeof files[0]; ++i) {
    place(files[i], path, sizeof path);
    remove(path);
  }
  place("locked", path, sizeof path);
  rmdir(path);
  rmdir(folder);
}

/* The holder session opens the "shared" trace first, so a second init naming the same trace is
   refused. The long name is 300 'n' bytes. When shown is null, the expected path is the name plus
   ".xml". */
static void refused_trace_files_say_why(void) {
  char long_name[320];
  const struct {
    int line;
    const char* name;
    const char* shown; /* the file the text names, under the folder */
    const char* reason;
    int needs_access_checks;
  } rows[] = {
      {__LINE__, "shared", "shared.xml", "another trace is writing it", 0},
      {__LINE__, "linked", "linked.xml", "it is a symbolic link", 0},
      {__LINE__, "hardlinked", "hardlinked.xml", "it is a hard link: the file has another name", 0},
      {__LINE__, "missing/run", "missing/run.xml", "a folder on its path does not exist", 0},
      {__LINE__, "locked/run", "locked/run.xml", "permission to write it is denied", 1},
      {__LINE__, "bad\001name", "bad?name", "the name holds a control character", 0},
      {__LINE__, long_name, NULL, "the name is too long", 0},
  };
  ViSession holder = 0;
  size_t i;
  memset(long_name, 'n', 300);
  long_name[300] = '\0';
  make_refused_names();
  CT_CHECK_STATUS(init_tracing("shared", &holder), 0);
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char text[512];
    ViSession vi = 77;
    /* The superuser can write to the 0555 folder, so the permission row would not be refused and
       is skipped. */
    if (rows[i].needs_access_checks && geteuid() == 0) continue; /* the superuser writes everywhere */
    ct_row = rows[i].line;
    snprintf(text, sizeof text, "Quobel: Cannot open the trace file \"%s/%s%s\": %s.", folder,
             rows[i].shown ? rows[i].shown : rows[i].name, rows[i].shown ? "" : ".xml", rows[i].reason);
    /* Each refused trace fails init with the unmapped status and resets vi from 77 to 0. The text
       that names the file is left on session 0. */
    CT_CHECK_STATUS(init_tracing(rows[i].name, &vi), VQQUOBEL_ERROR_UNMAPPED);
    CT_CHECK(vi == 0);
    CT_CHECK_ERROR(0, VQQUOBEL_ERROR_UNMAPPED, text);
  }
  ct_row = 0;
  /* The holder is closed before the files are removed, since its trace is one of them. */
  CT_CHECK_STATUS(vqQuobel_close(holder), 0);
  remove_refused_names();
}

void ct_trace_refusal_tests(void) {
  /* If the folder cannot be made, the failure is recorded and the trace tests are skipped. */
  if (!mkdtemp(folder)) {
    CT_CHECK(!"mkdtemp");
    return;
  }
  refused_trace_files_say_why();
}
