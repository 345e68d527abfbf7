// A library the daemon tests preload into the genuine client from a user's folder: its code must keep the client
// out.
extern "C" int sorvelHelperTestPreloaded() { return 1; }
