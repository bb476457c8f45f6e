/* Decodes a .zk7 file with zovik_decode and writes the decoded 8-bit
 * samples, raw, to a second file: the program .ci/checks/35-wasm.sh builds
 * for WebAssembly against the static library and runs under node, to show
 * that the library built there decodes as zovik402 d does.
 * Usage: decode_main <in.zk7> <out.raw> */
#include <stdio.h>
#include <stdlib.h>

#include "zovik.h"

/* The whole file in memory, or NULL (errno tells why) when it cannot be read. */
static unsigned char *read_whole(const char *name, size_t *size) {
    FILE *file = fopen(name, "rb");
    if (!file) return NULL;
    unsigned char *bytes = NULL;
    size_t used = 0, room = 0;
    int failed = 0;
    for (;;) {
        if (used == room) {
            unsigned char *grown = realloc(bytes, room ? 2 * room : 65536);
            if (!grown) {
                failed = 1;
                break;
            }
            bytes = grown;
            room = room ? 2 * room : 65536;
        }
        size_t got = fread(bytes + used, 1, room - used, file);
        if (got == 0) break;
        used += got;
    }
    if (ferror(file)) failed = 1;
    fclose(file);
    if (failed) {
        free(bytes);
        return NULL;
    }
    *size = used;
    return bytes;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <in.zk7> <out.raw>\n", argv[0]);
        return 2;
    }
    size_t size = 0;
    unsigned char *zk7 = read_whole(argv[1], &size);
    if (!zk7) {
        perror(argv[1]);
        return 1;
    }
    unsigned char *samples = NULL;
    size_t count = 0;
    zovik_info info;
    int status = zovik_decode(zk7, size, &samples, &count, &info);
    free(zk7);
    if (status != ZOVIK_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], zovik_strerror(status));
        return 1;
    }
    FILE *out = fopen(argv[2], "wb");
    int ok = out && fwrite(samples, 1, count, out) == count;
    if (out && fclose(out) != 0) ok = 0;
    zovik_free(samples);
    if (!ok) {
        perror(argv[2]);
        return 1;
    }
    printf("%s: %zu samples at %u Hz, window %u\n", argv[1], count, info.sample_rate, info.window_size);
    return 0;
}
