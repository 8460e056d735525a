/* A library that lacks the collation export. */
int somethingElse(void) {
    return 1;
}
