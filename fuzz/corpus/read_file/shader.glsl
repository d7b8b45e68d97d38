#version 460 core
void main() {}
