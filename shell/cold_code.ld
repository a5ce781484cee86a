/* The code a reading session never runs, gathered after the rest of the program's text
   and after .fini, which runs at every exit. A page fault maps the cached pages around it
   (64 kB on Linux), so cold code between the hot functions costs resident memory as if it
   ran: the exports, the checker, the library and the archive reader, the runtime's
   demangler and unwinder. Only whole-object .text is moved: template and inline code
   (comdat sections) is shared with the hot side. */
SECTIONS
{
  .text.cold :
  {
    *libkova_authoring.a:*(.text)
    *libkova_library.a:*(.text)
    *libkova_archive.a:*(.text)
    *libstdc++.a:cp-demangle.o(.text)
    *libgcc_eh.a:*(.text)
  }
}
INSERT AFTER .fini;
