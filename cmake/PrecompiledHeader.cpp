// The libraries' precompiled header is made from this file; it holds nothing of its own.
