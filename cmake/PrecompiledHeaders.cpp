// The one file of the targets that own the shared precompiled headers (torvane_precompile).
