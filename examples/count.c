/* Count the lines, words and bytes of the files named, or of stdin. */
#include <ctype.h>
#include <stdio.h>

struct counts {
    unsigned long lines, words, bytes;
};

/* Adds to *c without clearing it, so one zeroed struct can sum several files; "a b\nc" adds 1
   line, 3 words and 5 bytes. */
static void count(FILE *in, struct counts *c)
{
    /* ch is an int so that EOF stays distinct from byte 0xFF. */
    int ch, in_word = 0;

    while ((ch = getc(in)) != EOF) {
        c->bytes++;
        if (ch == '\n')
            c->lines++;
        if (isspace(ch)) {
            in_word = 0;
        } else if (!in_word) {
            /* Counted at its first byte, so a word that ends at EOF still counts. */
            in_word = 1;
            c->words++;
        }
    }
}

int main(int argc, char **argv)
{
    struct counts total = {0, 0, 0};

    if (argc < 2) {
        count(stdin, &total);
    } else {
        for (int i = 1; i < argc; i++) {
            FILE *in = fopen(argv[i], "r");
            /* One unopenable file ends the run before any total is printed. */
            if (in == NULL) {
                perror(argv[i]);
                return 1;
            }
            count(in, &total);
            fclose(in);
        }
    }
    printf("%7lu %7lu %7lu\n", total.lines, total.words, total.bytes);
    return 0;
}
