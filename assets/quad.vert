#version 460 core
// Coloured quads: positions arrive in world units and are placed with the
// camera's matrices from uniform binding 0.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;

layout(std140, binding = 0) uniform CameraMatrices {
    mat4 view;
    mat4 projection;
};

out vec4 v_color;

void main()
{
    v_color = Color;
    gl_Position = projection * view * vec4(Position, 1.0);
}
