"""Harness of the end-to-end suite: a private X display, Wine world and print server, and Tarnwick
driven through them with the mouse and keyboard."""
