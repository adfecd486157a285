/* Included first by every object of the packages' build, the toolkit's
   too. The C library gave these functions new versions after 2.28 (without
   the old error handling through matherr); a program linked against the
   newer ones does not start on the older systems that the packages are
   for. The old versions still exist in every newer C library and compute
   the same results, so calls are bound to them. */
#if defined(__x86_64__) && defined(__linux__)
__asm__(".symver exp,exp@GLIBC_2.2.5");
__asm__(".symver exp2,exp2@GLIBC_2.2.5");
__asm__(".symver log,log@GLIBC_2.2.5");
__asm__(".symver log2,log2@GLIBC_2.2.5");
__asm__(".symver pow,pow@GLIBC_2.2.5");
#endif
