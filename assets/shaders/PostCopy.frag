in vec2 v_UV;

void main()
{
    o_Color = texture(_MainTex, v_UV);
}
