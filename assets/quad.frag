#version 460 core
// The clamp changes no colour the framebuffer can hold, but it makes
// llvmpipe's 8-bit path (taken in a window without depth and stencil
// buffers) round the colour as its general path does, so both windows show
// the same pixels.
in vec4 v_color;
out vec4 frag_color;

void main()
{
    frag_color = clamp(v_color, 0.0, 1.0);
}
