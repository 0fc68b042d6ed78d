/* MuPDF shared library for the test build: the archives are linked in whole. */
