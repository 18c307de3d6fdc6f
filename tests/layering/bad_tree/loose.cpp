// A source file at the root, in no folder.
